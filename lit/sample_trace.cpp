// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/sample_trace.h"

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

// Rays a quarter of a sample apart on either side, and how far from the sample's own hit their
// surface is looked for (further is another surface: a silhouette).
constexpr double kNeighbourOffset = 0.25;
constexpr double kNeighbourReach = 2.0;  // pixel widths

constexpr int kOpennessSamples = SampleTrace::kPoints;

}  // namespace

Walks& ThreadWalks(const LitScene& scene) {
  static thread_local OrbitBatch batch;
  static thread_local Walks walks(batch);
  walks.Reset(scene.March);
  return walks;
}

bool SampleTrace::Start(const LitScene& scene, Work work, double x, double y, LitSample* out,
                        int owner, Walks& walks) {
  work_ = work;
  out_ = out;
  x_ = x;
  y_ = y;
  owner_ = owner * kOwnerStride;
  if (work == Work::Light) return StartLight(scene, walks);
  *out = LitSample{};
  out->Depth = std::numeric_limits<float>::infinity();
  out->Shadow = 1.0f;
  out->Openness = 1.0f;
  ray_ = RayThrough(scene.Camera, x_, y_);
  double enter, exit;
  // No point of the set lies outside the bound's ball: a ray that misses it misses the set.
  if (!WithinBound(scene.March, ray_.Start, ray_.Direction, enter, exit) ||
      !(enter <= ray_.Length)) {
    phase_ = Phase::Done;
    return false;
  }
  phase_ = Phase::March;
  pending_ = 1;
  const bool farFace = !(exit < ray_.Length);
  walks.AddFind(owner_, ray_.Start, ray_.Direction, enter, farFace ? ray_.Length : exit, farFace,
                scene.March.Tolerance);
  return true;
}

bool SampleTrace::Ended(const LitScene& scene, const WalkEnd& e, Walks& walks, MarchCount& count) {
  --pending_;
  const int tag = e.Owner - owner_;
  switch (phase_) {
    case Phase::March:
      if (e.Code == kWalkEnded) {
        phase_ = Phase::Done;
        return false;
      }
      // Starting inside, the near face cuts the set.
      return Surface(scene, e.Lo, e.Hi, e.Code == kWalkCrossed, walks, count);
    case Phase::Neighbours:
      if (e.Code == kWalkCrossed) {
        found_[tag] = true;
        points_[tag] = neighbourRays_[tag].Start + neighbourRays_[tag].Direction * e.Hi;
      } else if (e.Code == kWalkStartsInside && !(neighbourFrom_[tag] > 0.0)) {
        // Inside where the search starts: the surface lies nearer than the reach, unless the
        // search starts on the near face.
        found_[tag] = true;
        points_[tag] =
            neighbourRays_[tag].Start + neighbourRays_[tag].Direction * neighbourFrom_[tag];
      }
      return pending_ > 0 || FinishNormal(scene, walks, count);
    case Phase::Shadow:
      out_->Shadow = StoreSingle(e.Visible);
      return StartOpenness(scene, walks);
    case Phase::Openness:
      free_[tag] = e.Inside ? 0.0 : e.Distance;
      return pending_ > 0 || FinishOpenness(scene);
    case Phase::Done:
      break;
  }
  return false;
}

// The surface lies between `outside` and `inside` along the ray; `escaped` says whether the
// point at `outside` is outside the set (else the near face cuts the set there).
bool SampleTrace::Surface(const LitScene& scene, double outside, double inside, bool escaped,
                          Walks& walks, MarchCount& count) {
  LitSample& s = *out_;
  s.Hit = 1;
  const DVec3 in = ray_.Start + ray_.Direction * inside;
  s.Depth = StoreSingle(ViewDepth(scene.Camera, in));
  Store(s.Point, ray_.Start + ray_.Direction * outside);
  // The orbit value from the point's own orbit (the batches leave the trap out: no other point
  // needs it).
  const OrbitAnswer orbit = AnswerOrbit(scene.Orbit, s.Point[0], s.Point[1], s.Point[2], false);
  ++count.Evaluations;
  count.Iterations += orbit.Iterations;
  s.OrbitValue = StoreSingle(std::sqrt(double(orbit.Trap) * 0.5));
  hi_ = inside;
  if (!(inside > 0.0 && escaped)) {
    // The near face cuts the set: the face itself is the surface.
    Store(s.Normal, scene.Camera.AxisZ * -1.0);
    return StartLight(scene, walks);
  }
  if (work_ == Work::Draft) return FinishNormal(scene, walks, count);
  return StartNeighbours(scene, walks, count);
}

// --- The normal from the rays beside the sample ---

// Each looks for the first surface within the reach of the sample's depth.
bool SampleTrace::StartNeighbours(const LitScene& scene, Walks& walks, MarchCount& count) {
  phase_ = Phase::Neighbours;
  pending_ = 0;
  const double d = kNeighbourOffset / scene.Supersample;
  const double reach = kNeighbourReach * scene.Camera.Footprint;
  for (int k = 0; k < 4; ++k) {
    const double dx = k == 0 ? -d : k == 1 ? d : 0.0, dy = k == 2 ? -d : k == 3 ? d : 0.0;
    const LitRay ray = RayThrough(scene.Camera, x_ + dx, y_ + dy);
    neighbourRays_[k] = ray;
    found_[k] = false;
    const double from = hi_ - reach > 0.0 ? hi_ - reach : 0.0;
    const double to = hi_ + reach < ray.Length ? hi_ + reach : ray.Length;
    neighbourFrom_[k] = from;
    if (!(from < to)) continue;
    walks.AddFind(owner_ + k, ray.Start, ray.Direction, from, to, true,
                  scene.March.NeighbourTolerance);
    ++pending_;
  }
  return pending_ > 0 || FinishNormal(scene, walks, count);
}

// The surface's slope across the sample from the hits of the rays beside it: the same surface
// the picture shows, at the scale of a quarter of a sample. Where rays on one side miss it, the
// sample's own hit stands in for them; where neither side of an axis meets it, or for a draft,
// the gradient of the escaping iterate's norm gives the normal.
bool SampleTrace::FinishNormal(const LitScene& scene, Walks& walks, MarchCount& count) {
  LitSample& s = *out_;
  const DVec3 centre = ray_.Start + ray_.Direction * hi_;
  DVec3 slope{0.0, 0.0, 0.0};
  bool fromRays = false;
  if (work_ != Work::Draft && (found_[0] || found_[1]) && (found_[2] || found_[3])) {
    const DVec3 across = (found_[1] ? points_[1] : centre) - (found_[0] ? points_[0] : centre);
    const DVec3 up = (found_[3] ? points_[3] : centre) - (found_[2] ? points_[2] : centre);
    // Across x up points away from the viewer, into the picture.
    slope = Cross(up, across);
    fromRays = Dot(slope, slope) > 0.0;
  }
  if (!fromRays) {
    SurfaceOrbit orbit;
    SurfaceOrbitAt(scene.Orbit, s.Point[0], s.Point[1], s.Point[2], orbit);
    ++count.Evaluations;
    count.Iterations += orbit.Iterations;
    slope = {orbit.Gradient[0], orbit.Gradient[1], orbit.Gradient[2]};
  }
  Store(s.Normal, ViewerSideNormal(slope, ray_.Direction));
  return StartLight(scene, walks);
}

// --- Shadow and occlusion ---

// Walks from the surface toward the light point until the light or the edge of the seen volume
// (or of the set's bound): 1 or 0 without softness (hard shadows), else the penumbra estimate
// min(1, k d / t) of the distances d met on the way, k = 4 / softness. The walk starts however
// the normal is turned: where the surface turns away from the light, the walk meets it at once.
bool SampleTrace::StartLight(const LitScene& scene, Walks& walks) {
  LitSample& s = *out_;
  s.Shadow = 1.0f;
  s.Openness = 1.0f;
  if (work_ == Work::Draft || !s.Hit) {
    phase_ = Phase::Done;
    return false;
  }
  p_ = Load(s.Point);
  n_ = Load(s.Normal);
  const LightingRecord& lighting = scene.Lighting;
  if (lighting.Shadows == ShadowKind::Off) return StartOpenness(scene, walks);
  const DVec3 toLight = scene.Camera.Light - p_;
  const double lightDistance = Length(toLight);
  if (!(lightDistance > 0.0)) return StartOpenness(scene, walks);
  const DVec3 l = toLight * (1.0 / lightDistance);
  double end = DistanceToExit(scene.Camera, p_, l);
  if (lightDistance < end) end = lightDistance;
  double enter, exit;
  if (!WithinBound(scene.March, p_, l, enter, exit)) exit = 0.0;
  if (exit < end) end = exit;
  const double start = scene.March.TraceEnd;
  if (!(start < end)) return StartOpenness(scene, walks);
  const double softness = lighting.Shadows == ShadowKind::Soft ? lighting.Softness : 0.0;
  phase_ = Phase::Shadow;
  pending_ = 1;
  walks.AddShadow(owner_, p_, l, start, end, softness > 0.0 ? 4.0 / softness : 0.0);
  return true;
}

// 1 for a surface point open to every side, toward 0 as the set closes in: the estimate at five
// points along the normal against their height above the surface. Only the points within the
// seen volume are asked about.
bool SampleTrace::StartOpenness(const LitScene& scene, Walks& walks) {
  phase_ = Phase::Done;
  if (!(scene.Lighting.AmbientOcclusion > 0.0f)) return false;
  openness_ = 0;
  pending_ = 0;
  for (int k = 0; k < kOpennessSamples; ++k) {
    const double height = OpennessHeight(scene, k);
    if (!InsideVolume(scene.Camera, p_ + n_ * height)) continue;
    openness_ |= 1 << k;
    walks.AddPoint(owner_ + k, p_, n_, height);
    ++pending_;
  }
  if (pending_ == 0) return false;
  phase_ = Phase::Openness;
  return true;
}

// Heights in proportion to the box, so that the shading does not change with the picture's
// size.
double SampleTrace::OpennessHeight(const LitScene& scene, int k) {
  return scene.Camera.BoxWidth / 160.0 * double(k + 1);
}

bool SampleTrace::FinishOpenness(const LitScene& scene) {
  // Nearer samples weigh more.
  double closed = 0.0, weight = 1.0, total = 0.0;
  for (int k = 0; k < kOpennessSamples; ++k) {
    double fraction = 0.0;
    if (openness_ & (1 << k)) {
      const double height = OpennessHeight(scene, k);
      fraction = free_[k] < height ? 1.0 - free_[k] / height : 0.0;
    }
    closed = closed + weight * fraction;
    total = total + weight;
    weight = weight * 0.5;
  }
  out_->Openness = StoreSingle(1.0 - closed / total);
  phase_ = Phase::Done;
  return false;
}

}  // namespace vexalon
