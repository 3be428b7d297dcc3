// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/view_geometry.h"

#include <cmath>

#include "engine/store_single.h"

namespace vexalon {

namespace {

constexpr double kPi = 3.141592653589793;

// Every stored result goes through the rounding barrier.
float Single(double value) { return StoreSingle(value); }

// Each component as (end - origin) / divisor, stored as a single.
Vec3 StepBetween(Vec3 end, Vec3 origin, double divisor) {
  return {Single((double(end.x) - double(origin.x)) / divisor),
          Single((double(end.y) - double(origin.y)) / divisor),
          Single((double(end.z) - double(origin.z)) / divisor)};
}

}  // namespace

Vec3 RotatePoint(const ViewGeometry& g, Vec3 p) {
  const double cx = g.CosRotation.x, sx = g.SinRotation.x;
  const double cy = g.CosRotation.y, sy = g.SinRotation.y;
  const double cz = g.CosRotation.z, sz = g.SinRotation.z;

  const float x0 = Single(double(p.x) - double(g.Centre.x));
  const float y0 = Single(double(p.y) - double(g.Centre.y));
  const float z0 = Single(double(p.z) - double(g.Centre.z));

  const float y1 = Single(cx * y0 - sx * z0);
  const float z1 = Single(sx * y0 + cx * z0);

  const float x2 = Single(cy * x0 + sy * z1);
  const float z2 = Single(cy * z1 - sy * x0);

  const float x3 = Single(cz * x2 - sz * y1);
  const float y3 = Single(sz * x2 + cz * y1);

  return {Single(double(x3) + double(g.Centre.x)), Single(double(y3) + double(g.Centre.y)),
          Single(double(z2) + double(g.Centre.z))};
}

ViewGeometry ComputeViewGeometry(const ParameterRecord& w, int imageWidth, int imageHeight) {
  ViewGeometry g{};
  g.PixelWidth = Single((double(w.MaxX) - double(w.MinX)) / imageWidth);
  g.PixelHeight = Single((double(w.MaxY) - double(w.MinY)) / imageHeight);
  g.DepthStep = Single((double(w.MaxZ) - double(w.MinZ)) / w.Step);
  g.FineDepthStep = Single(double(g.DepthStep) / w.FineStep);

  g.Centre = {Single((double(w.MinX) + double(w.MaxX)) / 2.0),
              Single((double(w.MinY) + double(w.MaxY)) / 2.0),
              Single((double(w.MinZ) + double(w.MaxZ)) / 2.0)};

  const double ax = double(w.RotateX) * kPi / 180.0;
  const double ay = double(w.RotateY) * kPi / 180.0;
  const double az = double(w.RotateZ) * kPi / 180.0;
  g.CosRotation = {Single(std::cos(ax)), Single(std::cos(ay)), Single(std::cos(az))};
  g.SinRotation = {Single(std::sin(ax)), Single(std::sin(ay)), Single(std::sin(az))};

  g.Origin = RotatePoint(g, {w.MinX, w.MinY, w.MinZ});
  const Vec3 ex = RotatePoint(g, {w.MaxX, w.MinY, w.MinZ});
  const Vec3 ey = RotatePoint(g, {w.MinX, w.MaxY, w.MinZ});
  const Vec3 ez = RotatePoint(g, {w.MinX, w.MinY, w.MaxZ});
  g.PixelStep = StepBetween(ex, g.Origin, imageWidth);
  g.RowStep = StepBetween(ey, g.Origin, imageHeight);
  g.RayStep = StepBetween(ez, g.Origin, w.Step);
  g.FineRayStep = {Single(double(g.RayStep.x) / w.FineStep),
                   Single(double(g.RayStep.y) / w.FineStep),
                   Single(double(g.RayStep.z) / w.FineStep)};
  return g;
}

}  // namespace vexalon
