// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_sample.h"

#include <limits>

#include "engine/store_single.h"

namespace vexalon {

namespace {

void Store(float out[3], DVec3 v) {
  out[0] = StoreSingle(v.x);
  out[1] = StoreSingle(v.y);
  out[2] = StoreSingle(v.z);
}

DVec3 Load(const float v[3]) {
  return {double(v[0]), double(v[1]), double(v[2])};
}

// The surface's normal from the gradient of the escaping iterate's squared norm, turned to the
// viewer's side: where it points away (a surface seen edge-on) only its part across the ray is
// kept.
DVec3 ViewerSideNormal(DVec3 gradient, DVec3 direction) {
  DVec3 n = Normalised(gradient);
  const double along = Dot(n, direction);
  if (along > 0.0) n = Normalised(n - direction * along);
  if (!(Dot(n, n) > 0.5)) n = direction * -1.0;
  return n;
}

// Rays a quarter of a sample apart on either side, and how far from the pixel's own hit their
// surface is looked for (further is another surface: a silhouette).
constexpr double kNeighbourOffset = 0.25;
constexpr double kNeighbourReach = 2.0;  // pixel widths

// Where the ray through (x, y) meets the surface within the reach of the depth t along the
// pixel's ray, if it does.
bool NeighbourHit(const LitScene& scene, double x, double y, double t, DVec3& point,
                  MarchCount& count) {
  const LitRay ray = RayThrough(scene.Camera, x, y);
  const double reach = kNeighbourReach * scene.Camera.Footprint;
  double from = t - reach;
  if (from < 0.0) from = 0.0;
  const double to = t + reach < ray.Length ? t + reach : ray.Length;
  const LitRay part{ray.Start + ray.Direction * from, ray.Direction, to - from};
  const RayHit hit = MarchToSet(scene.Orbit, part, scene.March, count);
  // Already inside where the search starts: the surface lies nearer than the reach.
  if (!hit.Hit || (hit.Inside == 0.0 && from > 0.0)) return false;
  point = part.Start + part.Direction * hit.Inside;
  return true;
}

// The surface's slope across the pixel from the hits of the rays beside it: the same surface
// the picture shows, at the scale of a quarter of a sample. Where rays on one side miss it, the
// pixel's own hit stands in for them; false where neither side of an axis meets it.
bool NormalFromNeighbours(const LitScene& scene, double x, double y, double t, DVec3 centre,
                          DVec3& normal, MarchCount& count) {
  const double d = kNeighbourOffset / scene.Supersample;
  DVec3 left, right, below, above;
  const bool hasLeft = NeighbourHit(scene, x - d, y, t, left, count);
  const bool hasRight = NeighbourHit(scene, x + d, y, t, right, count);
  const bool hasBelow = NeighbourHit(scene, x, y - d, t, below, count);
  const bool hasAbove = NeighbourHit(scene, x, y + d, t, above, count);
  if (!(hasLeft || hasRight) || !(hasBelow || hasAbove)) return false;
  const DVec3 across = (hasRight ? right : centre) - (hasLeft ? left : centre);
  const DVec3 up = (hasAbove ? above : centre) - (hasBelow ? below : centre);
  // Across x up points away from the viewer, into the picture.
  normal = Cross(up, across);
  return Dot(normal, normal) > 0.0;
}

}  // namespace

LitSample TraceSurface(const LitScene& scene, double x, double y, MarchCount& count, bool draft) {
  LitSample sample{};
  sample.Depth = std::numeric_limits<float>::infinity();
  sample.Shadow = 1.0f;
  sample.Openness = 1.0f;
  const LitRay ray = RayThrough(scene.Camera, x, y);
  const RayHit hit = MarchToSet(scene.Orbit, ray, scene.March, count);
  if (!hit.Hit) return sample;
  sample.Hit = 1;
  const DVec3 inside = ray.Start + ray.Direction * hit.Inside;
  sample.Depth = StoreSingle(ViewDepth(scene.Camera, inside));
  const DVec3 outside = ray.Start + ray.Direction * hit.Outside;
  Store(sample.Point, outside);
  SurfaceOrbit orbit;
  const float px = sample.Point[0], py = sample.Point[1], pz = sample.Point[2];
  DVec3 normal;
  const bool escaped = SurfaceOrbitAt(scene.Orbit, px, py, pz, orbit);
  if (hit.Inside > 0.0 && escaped) {
    DVec3 slope;
    if (draft || !NormalFromNeighbours(scene, x, y, hit.Inside, inside, slope, count))
      slope = {orbit.Gradient[0], orbit.Gradient[1], orbit.Gradient[2]};
    normal = ViewerSideNormal(slope, ray.Direction);
  } else {
    // The near face cuts the set: the face itself is the surface.
    normal = scene.Camera.AxisZ * -1.0;
  }
  ++count.Evaluations;
  count.Iterations += orbit.Iterations;
  Store(sample.Normal, normal);
  sample.OrbitValue = StoreSingle(std::sqrt(double(orbit.Trap) * 0.5));
  return sample;
}

void TraceLight(const LitScene& scene, LitSample& sample, MarchCount& count) {
  sample.Shadow = 1.0f;
  sample.Openness = 1.0f;
  if (!sample.Hit) return;
  const DVec3 p = Load(sample.Point), n = Load(sample.Normal);
  const LightingRecord& lighting = scene.Lighting;
  if (lighting.Shadows != ShadowKind::Off) {
    const DVec3 toLight = scene.Camera.Light - p;
    const double softness = lighting.Shadows == ShadowKind::Soft ? lighting.Softness : 0.0;
    // A surface turned away from the light sees none of it.
    const double visible = Dot(toLight, n) > 0.0 ? LightVisibility(scene.Orbit, scene.Camera, p,
                                                                   scene.March, softness, count)
                                                 : 0.0;
    sample.Shadow = StoreSingle(visible);
  }
  if (lighting.AmbientOcclusion > 0.0f)
    sample.Openness = StoreSingle(AmbientOpenness(scene.Orbit, scene.Camera, p, n, count));
}

}  // namespace vexalon
