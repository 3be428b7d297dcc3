// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_camera.h"

#include "lit/fixed_math.h"

namespace vexalon {

namespace {

constexpr double kPi = 3.141592653589793;

DVec3 Of(Vec3 v) {
  return {double(v.x), double(v.y), double(v.z)};
}

// One face of the seen volume: n . (p - Origin) <= offset inside.
struct Face {
  DVec3 Normal;
  double Offset;
};

// The box's six faces, or the pyramid's: its sides widen with the depth w as the rays from the
// eye do, x - W/2 <= (W/2)(1 + w/e).
int FacesOf(const LitCamera& c, Face faces[6]) {
  faces[0] = {c.AxisZ * -1.0, 0.0};
  faces[1] = {c.AxisZ, c.BoxDepth};
  if (!c.Perspective) {
    faces[2] = {c.AxisX * -1.0, 0.0};
    faces[3] = {c.AxisX, c.BoxWidth};
    faces[4] = {c.AxisY * -1.0, 0.0};
    faces[5] = {c.AxisY, c.BoxHeight};
    return 6;
  }
  const double sx = c.BoxWidth / (2.0 * c.EyeDistance), sy = c.BoxHeight / (2.0 * c.EyeDistance);
  faces[2] = {c.AxisX * -1.0 - c.AxisZ * sx, 0.0};
  faces[3] = {c.AxisX - c.AxisZ * sx, c.BoxWidth};
  faces[4] = {c.AxisY * -1.0 - c.AxisZ * sy, 0.0};
  faces[5] = {c.AxisY - c.AxisZ * sy, c.BoxHeight};
  return 6;
}

}  // namespace

LitCamera MakeLitCamera(const EvaluationContext& context, const LightingRecord& lighting, int width,
                        int height) {
  const ViewGeometry& g = context.Geometry;
  LitCamera c{};
  c.Origin = Of(g.Origin);
  c.PixelStep = Of(g.PixelStep);
  c.RowStep = Of(g.RowStep);
  c.AxisX = Normalised(c.PixelStep);
  c.AxisY = Normalised(c.RowStep);
  c.AxisZ = Normalised(Of(g.RayStep));
  c.BoxWidth = Length(c.PixelStep) * double(width);
  c.BoxHeight = Length(c.RowStep) * double(height);
  c.BoxDepth = Length(Of(g.RayStep)) * double(context.Work.Step);
  c.Footprint = Length(c.PixelStep);
  const Vec3 light =
      RotatePoint(g, {context.Work.LightX, context.Work.LightY, context.Work.LightZ});
  c.Light = Of(light);
  c.NearZ = context.Fractal.MinZ;
  const double fov = lighting.FieldOfView;
  c.Perspective = fov >= 1.0 && fov <= 120.0;
  if (c.Perspective) {
    const double half = fov * kPi / 360.0;
    c.EyeDistance = 0.5 * c.BoxWidth * FixedCos(half) / FixedSin(half);
    const DVec3 centre =
        c.Origin + c.PixelStep * (0.5 * double(width)) + c.RowStep * (0.5 * double(height));
    c.Eye = centre - c.AxisZ * c.EyeDistance;
  }
  return c;
}

LitRay RayThrough(const LitCamera& c, double x, double y) {
  LitRay ray;
  ray.Start = c.Origin + c.PixelStep * x + c.RowStep * y;
  if (!c.Perspective) {
    ray.Direction = c.AxisZ;
    ray.Length = c.BoxDepth;
    return ray;
  }
  const DVec3 fromEye = ray.Start - c.Eye;
  const double distance = Length(fromEye);
  ray.Direction = fromEye * (1.0 / distance);
  ray.Length = distance * c.BoxDepth / Dot(fromEye, c.AxisZ);
  return ray;
}

double DistanceToExit(const LitCamera& c, DVec3 p, DVec3 d) {
  Face faces[6];
  const int count = FacesOf(c, faces);
  const DVec3 r = p - c.Origin;
  double exit = 1e300;
  for (int f = 0; f < count; ++f) {
    const double towards = Dot(faces[f].Normal, d);
    if (!(towards > 0.0)) continue;
    const double t = (faces[f].Offset - Dot(faces[f].Normal, r)) / towards;
    if (t < exit) exit = t;
  }
  return exit > 0.0 ? exit : 0.0;
}

bool InsideVolume(const LitCamera& c, DVec3 p) {
  Face faces[6];
  const int count = FacesOf(c, faces);
  const DVec3 r = p - c.Origin;
  for (int f = 0; f < count; ++f) {
    if (!(Dot(faces[f].Normal, r) <= faces[f].Offset)) return false;
  }
  return true;
}

DVec3 ToViewDirection(const LitCamera& c, DVec3 d) {
  return {Dot(d, c.AxisX), Dot(d, c.AxisY), Dot(d, c.AxisZ)};
}

double ViewDepth(const LitCamera& c, DVec3 p) {
  return c.NearZ + Dot(p - c.Origin, c.AxisZ);
}

}  // namespace vexalon
