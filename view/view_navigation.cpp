// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/view_navigation.h"

#include <cmath>

#include "engine/view_geometry.h"

namespace vexalon {

namespace {

float Single(double value) {
  return static_cast<float>(value);
}

struct Vector {
  double x, y, z;
};

// The new box before any shift, in double: the rectangle's bounds measured in
// the old view's pixel width and height from the old box's corner. Rows count
// from the bottom in the engine, from the top in the picture.
struct Bounds {
  double MinX, MaxX, MinY, MaxY;
};

Bounds BoundsOfRectangle(const ParameterRecord& r, const ViewGeometry& g, int height,
                         const PictureRectangle& rect) {
  const double yb0 = double(height) - rect.Bottom;
  const double yb1 = double(height) - rect.Top;
  return {double(r.MinX) + double(g.PixelWidth) * rect.Left,
          double(r.MinX) + double(g.PixelWidth) * rect.Right,
          double(r.MinY) + double(g.PixelHeight) * yb0,
          double(r.MinY) + double(g.PixelHeight) * yb1};
}

// R d - d, with R the view's rotation in the order RotatePoint applies it.
Vector RotationShift(const ViewGeometry& g, Vector d) {
  const double cx = g.CosRotation.x, sx = g.SinRotation.x;
  const double cy = g.CosRotation.y, sy = g.SinRotation.y;
  const double cz = g.CosRotation.z, sz = g.SinRotation.z;
  const double y1 = cx * d.y - sx * d.z;
  const double z1 = sx * d.y + cx * d.z;
  const double x2 = cy * d.x + sy * z1;
  const double z2 = cy * z1 - sy * d.x;
  const double x3 = cz * x2 - sz * y1;
  const double y3 = sz * x2 + cz * y1;
  return {x3 - d.x, y3 - d.y, z2 - d.z};
}

// The box turns about its own centre: moving the centre by d moves every ray
// start of the new view by R d - d against the old view's, which the shift
// takes back. The centres are the singles the view geometry computes.
Vector ShiftForRotation(const ParameterRecord& r, const ViewGeometry& g, const Bounds& b) {
  if (r.RotateX == 0.0f && r.RotateY == 0.0f && r.RotateZ == 0.0f) return {0.0, 0.0, 0.0};
  const float centreX = Single((double(Single(b.MinX)) + double(Single(b.MaxX))) / 2.0);
  const float centreY = Single((double(Single(b.MinY)) + double(Single(b.MaxY))) / 2.0);
  const Vector d = {double(centreX) - double(g.Centre.x), double(centreY) - double(g.Centre.y),
                    0.0};
  return RotationShift(g, d);
}

bool Finite(const ParameterRecord& r) {
  for (float value :
       {r.MinX, r.MinY, r.MinZ, r.MaxX, r.MaxY, r.MaxZ, r.LightX, r.LightY, r.LightZ}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

std::optional<ParameterRecord> ZoomToRectangle(const ParameterRecord& record, int width, int height,
                                               const PictureRectangle& rectangle) {
  if (width < 1 || height < 1) return std::nullopt;
  const ViewGeometry g = ComputeViewGeometry(record, width, height);
  const Bounds b = BoundsOfRectangle(record, g, height, rectangle);
  const Vector t = ShiftForRotation(record, g, b);

  ParameterRecord zoomed = record;
  zoomed.MinX = Single(b.MinX + t.x);
  zoomed.MaxX = Single(b.MaxX + t.x);
  zoomed.MinY = Single(b.MinY + t.y);
  zoomed.MaxY = Single(b.MaxY + t.y);
  zoomed.MinZ = Single(double(record.MinZ) + t.z);
  zoomed.MaxZ = Single(double(record.MaxZ) + t.z);
  zoomed.LightX = Single(double(record.LightX) + t.x);
  zoomed.LightY = Single(double(record.LightY) + t.y);
  zoomed.LightZ = Single(double(record.LightZ) + t.z);
  if (!Finite(zoomed) || !(zoomed.MinX < zoomed.MaxX) || !(zoomed.MinY < zoomed.MaxY)) {
    return std::nullopt;
  }
  return zoomed;
}

PictureRectangle ZoomAroundPoint(int width, int height, double x, double y, double factor) {
  return {x - x / factor, x + (double(width) - x) / factor, y - y / factor,
          y + (double(height) - y) / factor};
}

PictureRectangle PanBy(int width, int height, double dx, double dy) {
  return {-dx, double(width) - dx, -dy, double(height) - dy};
}

}  // namespace vexalon
