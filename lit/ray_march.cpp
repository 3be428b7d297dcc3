// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/ray_march.h"

#include "engine/store_single.h"

namespace vexalon {

namespace {

// The orbit is evaluated at single-precision points, as the classic test takes them.
struct SinglePoint {
  float x, y, z;
};

SinglePoint At(DVec3 start, DVec3 direction, double t) {
  const DVec3 p = start + direction * t;
  return {StoreSingle(p.x), StoreSingle(p.y), StoreSingle(p.z)};
}

SetDistance Distance(const OrbitSetup& orbit, SinglePoint p, MarchCount& count) {
  const SetDistance d = DistanceToSet(orbit, p.x, p.y, p.z);
  ++count.Evaluations;
  count.Iterations += d.Iterations;
  return d;
}

bool Inside(const OrbitSetup& orbit, SinglePoint p, MarchCount& count) {
  unsigned iterations = 0;
  const bool inside = InsideSet(orbit, p.x, p.y, p.z, iterations);
  ++count.Evaluations;
  count.Iterations += iterations;
  return inside;
}

// A step from an estimate; a NaN estimate (an orbit that overflowed) gives the shortest.
double StepOf(double distance, const MarchSettings& s) {
  const double step = s.Safety * distance;
  return step > s.MinStep ? step : s.MinStep;
}

constexpr int kOpennessSamples = 5;

}  // namespace

MarchSettings MarchSettingsFor(const LitCamera& camera) {
  MarchSettings s;
  s.Safety = 0.9;
  // A fine-step walk of 16384 steps a ray finds every part at least that thick; a tenth of a
  // pixel is finer than the picture shows.
  const double fine = camera.BoxDepth / 16384.0;
  const double tenth = 0.1 * camera.Footprint;
  s.MinStep = fine < tenth ? fine : tenth;
  s.Tolerance = camera.Footprint / 256.0;
  s.TraceEnd = 2.0 * s.Tolerance;
  return s;
}

RayHit MarchToSet(const OrbitSetup& orbit, const LitRay& ray, const MarchSettings& s,
                  MarchCount& count) {
  double t = 0.0;
  SetDistance d = Distance(orbit, At(ray.Start, ray.Direction, t), count);
  if (d.Inside) return {true, 0.0, 0.0};
  for (;;) {
    double next = t + StepOf(d.Distance, s);
    if (!(next < ray.Length)) {
      if (t >= ray.Length) return {false, 0.0, 0.0};
      next = ray.Length;  // the far face's point is looked at too
    }
    d = Distance(orbit, At(ray.Start, ray.Direction, next), count);
    if (d.Inside) {
      double outside = t, inside = next;
      while (inside - outside > s.Tolerance) {
        const double middle = 0.5 * (outside + inside);
        if (Inside(orbit, At(ray.Start, ray.Direction, middle), count)) {
          inside = middle;
        } else {
          outside = middle;
        }
      }
      return {true, outside, inside};
    }
    t = next;
  }
}

double LightVisibility(const OrbitSetup& orbit, const LitCamera& camera, DVec3 p,
                       const MarchSettings& s, double softness, MarchCount& count) {
  const DVec3 toLight = camera.Light - p;
  const double lightDistance = Length(toLight);
  if (!(lightDistance > 0.0)) return 1.0;
  const DVec3 l = toLight * (1.0 / lightDistance);
  const double exit = DistanceToExit(camera, p, l);
  const double end = exit < lightDistance ? exit : lightDistance;
  const double k = softness > 0.0 ? 4.0 / softness : 0.0;
  double visible = 1.0;
  for (double t = s.TraceEnd; t < end;) {
    const SetDistance d = Distance(orbit, At(p, l, t), count);
    if (d.Inside) return 0.0;
    if (k > 0.0) {
      const double penumbra = k * d.Distance / t;
      if (penumbra < visible) visible = penumbra;
    }
    t = t + StepOf(d.Distance, s);
  }
  return visible;
}

double AmbientOpenness(const OrbitSetup& orbit, const LitCamera& camera, DVec3 p, DVec3 n,
                       MarchCount& count) {
  // Heights in proportion to the box, so that the shading does not change with the picture's
  // size; nearer samples weigh more.
  const double spacing = camera.BoxWidth / 160.0;
  double closed = 0.0, weight = 1.0, total = 0.0;
  for (int sample = 1; sample <= kOpennessSamples; ++sample) {
    const double height = spacing * double(sample);
    const DVec3 q = p + n * height;
    double fraction = 0.0;
    if (InsideVolume(camera, q)) {
      const SinglePoint at{StoreSingle(q.x), StoreSingle(q.y), StoreSingle(q.z)};
      const SetDistance d = Distance(orbit, at, count);
      const double free = d.Inside ? 0.0 : d.Distance;
      fraction = free < height ? 1.0 - free / height : 0.0;
    }
    closed = closed + weight * fraction;
    total = total + weight;
    weight = weight * 0.5;
  }
  return 1.0 - closed / total;
}

}  // namespace vexalon
