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

// The orbit is evaluated at single-precision points, as the classic test takes them.
inline void AskAt(OrbitBatch& batch, DVec3 p, bool estimate) {
  batch.Ask(StoreSingle(p.x), StoreSingle(p.y), StoreSingle(p.z), estimate);
}

inline void Count(MarchCount& count, const OrbitAnswer& a) {
  ++count.Evaluations;
  count.Iterations += a.Iterations;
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

enum NeighbourState : uint8_t { kMarch, kBisect, kFound, kMissed };

constexpr int kOpennessSamples = 5;

// A soft shadow this dark is taken as it is: nothing farther on could make it much darker.
constexpr double kDark = 1.0 / 64.0;

}  // namespace

OrbitBatch& ThreadBatch() {
  static thread_local OrbitBatch batch;
  return batch;
}

void SampleTrace::Start(const LitScene& scene, Work work, double x, double y, LitSample* out) {
  work_ = work;
  out_ = out;
  x_ = x;
  y_ = y;
  if (work == Work::Light) return StartLight(scene);
  *out = LitSample{};
  out->Depth = std::numeric_limits<float>::infinity();
  out->Shadow = 1.0f;
  out->Openness = 1.0f;
  StartMarch(scene);
}

bool SampleTrace::Ask(const LitScene& scene, OrbitBatch& batch) {
  first_ = batch.Count;
  switch (phase_) {
    case Phase::March:
      AskAt(batch, ray_.Start + ray_.Direction * march_.Asked, true);
      return true;
    case Phase::Bisect:
      AskAt(batch, ray_.Start + ray_.Direction * (0.5 * (lo_ + hi_)), false);
      return true;
    case Phase::Neighbours:
      for (Neighbour& n : neighbours_) {
        if (n.State == kFound || n.State == kMissed) continue;
        if (n.State == kBisect) n.Walk.Asked = 0.5 * (n.Outside + n.Inside);
        AskAt(batch, n.Ray.Start + n.Ray.Direction * n.Walk.Asked, n.State == kMarch);
      }
      return true;
    case Phase::Shadow:
      AskAt(batch, p_ + l_ * march_.Asked, true);
      return true;
    case Phase::Openness:
      for (int k = 0; k < kOpennessSamples; ++k)
        if (openness_ & (1 << k)) AskAt(batch, OpennessPoint(scene, k), true);
      return true;
    case Phase::Done:
      break;
  }
  return false;
}

void SampleTrace::Hear(const LitScene& scene, const OrbitBatch& batch, MarchCount& count) {
  count_ = &count;
  switch (phase_) {
    case Phase::March: {
      const OrbitAnswer a = batch.Answer(first_);
      Count(count, a);
      return HearMarch(scene, a);
    }
    case Phase::Bisect: {
      const OrbitAnswer a = batch.Answer(first_);
      Count(count, a);
      const double middle = 0.5 * (lo_ + hi_);
      if (a.Inside) {
        hi_ = middle;
      } else {
        lo_ = middle;
        trapLo_ = a.Trap;
      }
      if (hi_ - lo_ > scene.March.Tolerance) return;
      return Surface(scene, lo_, hi_, trapLo_, true);
    }
    case Phase::Neighbours: {
      int k = first_;
      bool searching = false;
      for (Neighbour& n : neighbours_) {
        if (n.State == kFound || n.State == kMissed) continue;
        const OrbitAnswer a = batch.Answer(k++);
        Count(count, a);
        HearNeighbour(scene, n, a);
        searching = searching || n.State == kMarch || n.State == kBisect;
      }
      if (!searching) FinishNormal(scene);
      return;
    }
    case Phase::Shadow: {
      const OrbitAnswer a = batch.Answer(first_);
      Count(count, a);
      return HearShadow(scene, a);
    }
    case Phase::Openness:
      return HearOpenness(scene, batch);
    case Phase::Done:
      break;
  }
}

// --- Marching along a ray ---

void SampleTrace::BeginMarch(March& m, double start, double end, bool farFace) {
  m.Start = start;
  m.End = end;
  m.FarFace = farFace;
  m.T = start;
  m.Asked = start;
  m.First = true;
  m.Relaxed = false;
  m.Omega = 1.0;
}

// The next step from the last point outside, a longer one first when the estimate allows; a
// NaN estimate (an orbit that overflowed) gives the shortest.
void SampleTrace::Propose(const MarchSettings& s, March& m, double relaxation) {
  const double step = s.Safety * m.Distance;
  m.Plain = step > s.MinStep ? step : s.MinStep;
  m.Relaxed = relaxation > 1.0 && m.Plain > s.MinStep;
  m.Asked = m.T + (m.Relaxed ? relaxation * m.Plain : m.Plain);
}

// Steps of the estimate; a longer step is kept when the estimates at both its ends cover it
// (the over-relaxed sphere tracing of Keinert et al.), else it is taken again at its plain
// length.
SampleTrace::Step SampleTrace::Advance(const MarchSettings& s, March& m, const OrbitAnswer& a) {
  if (m.First) {
    m.First = false;
    if (a.Inside) return Step::Crossed;  // the march starts in the set
    m.Distance = a.Distance;
    m.Trap = a.Trap;
    // The first estimate is often far from the next: no longer step from it.
    Propose(s, m, 1.0);
  } else if (a.Inside || (m.Relaxed && !(s.Safety * (m.Distance + a.Distance) >= m.Asked - m.T))) {
    if (!m.Relaxed) return Step::Crossed;
    m.Relaxed = false;
    m.Asked = m.T + m.Plain;
  } else {
    if (!(m.Asked < m.End)) return Step::Ended;  // the far face's point was outside too
    m.T = m.Asked;
    m.Distance = a.Distance;
    m.Trap = a.Trap;
    Propose(s, m, s.Relaxation);
  }
  if (m.Asked < m.End) return Step::Ask;
  // A plain step beyond the end lies within the estimate: nothing of the set before the end.
  if (!m.FarFace || m.T >= m.End || (m.Plain > s.MinStep && !(m.T + m.Plain < m.End)))
    return Step::Ended;
  m.Asked = m.End;  // the far face's point is looked at too
  m.Relaxed = m.T + m.Plain < m.End;
  return Step::Ask;
}

// --- The ray's march to the surface ---

void SampleTrace::StartMarch(const LitScene& scene) {
  ray_ = RayThrough(scene.Camera, x_, y_);
  double enter, exit;
  // No point of the set lies outside the bound's ball: a ray that misses it misses the set.
  if (!WithinBound(scene.March, ray_.Start, ray_.Direction, enter, exit) ||
      !(enter <= ray_.Length)) {
    phase_ = Phase::Done;
    return;
  }
  phase_ = Phase::March;
  const bool farFace = !(exit < ray_.Length);
  BeginMarch(march_, enter, farFace ? ray_.Length : exit, farFace);
}

void SampleTrace::HearMarch(const LitScene& scene, const OrbitAnswer& a) {
  March& m = march_;
  switch (Advance(scene.March, m, a)) {
    case Step::Ask:
      return;
    case Step::Ended:
      phase_ = Phase::Done;
      return;
    case Step::Crossed:
      break;
  }
  // The ray starts in the set: the near face cuts it.
  if (m.Asked == m.T) return Surface(scene, m.T, m.T, a.Trap, false);
  phase_ = Phase::Bisect;
  lo_ = m.T;
  hi_ = m.Asked;
  trapLo_ = m.Trap;
  if (hi_ - lo_ > scene.March.Tolerance) return;
  Surface(scene, lo_, hi_, trapLo_, true);
}

// The surface lies between `outside` and `inside` along the ray; `escaped` says whether the
// point at `outside` is outside the set (else the near face cuts the set there).
void SampleTrace::Surface(const LitScene& scene, double outside, double inside, float trap,
                          bool escaped) {
  LitSample& s = *out_;
  s.Hit = 1;
  const DVec3 in = ray_.Start + ray_.Direction * inside;
  s.Depth = StoreSingle(ViewDepth(scene.Camera, in));
  Store(s.Point, ray_.Start + ray_.Direction * outside);
  s.OrbitValue = StoreSingle(std::sqrt(double(trap) * 0.5));
  lo_ = outside;
  hi_ = inside;
  if (!(inside > 0.0 && escaped)) {
    // The near face cuts the set: the face itself is the surface.
    Store(s.Normal, scene.Camera.AxisZ * -1.0);
    return StartLight(scene);
  }
  if (work_ == Work::Draft) return FinishNormal(scene);
  StartNeighbours(scene);
}

// --- The normal from the rays beside the sample ---

void SampleTrace::StartNeighbours(const LitScene& scene) {
  phase_ = Phase::Neighbours;
  const double d = kNeighbourOffset / scene.Supersample;
  const double offsets[4][2] = {{-d, 0.0}, {d, 0.0}, {0.0, -d}, {0.0, d}};
  const double reach = kNeighbourReach * scene.Camera.Footprint;
  const double depth = hi_;
  bool searching = false;
  for (int k = 0; k < 4; ++k) {
    Neighbour& n = neighbours_[k];
    n.Ray = RayThrough(scene.Camera, x_ + offsets[k][0], y_ + offsets[k][1]);
    n.From = depth - reach > 0.0 ? depth - reach : 0.0;
    const double to = depth + reach < n.Ray.Length ? depth + reach : n.Ray.Length;
    n.State = n.From < to ? kMarch : kMissed;
    BeginMarch(n.Walk, n.From, to, true);
    searching = searching || n.State == kMarch;
  }
  if (!searching) FinishNormal(scene);
}

// The first surface along the ray beside the sample within the reach of the sample's depth.
void SampleTrace::HearNeighbour(const LitScene& scene, Neighbour& n, const OrbitAnswer& a) {
  March& m = n.Walk;
  if (n.State == kBisect) {
    if (a.Inside)
      n.Inside = m.Asked;
    else
      n.Outside = m.Asked;
  } else {
    switch (Advance(scene.March, m, a)) {
      case Step::Ask:
        return;
      case Step::Ended:
        n.State = kMissed;
        return;
      case Step::Crossed:
        break;
    }
    if (m.Asked == m.T) {
      // Inside where the search starts: the surface lies nearer than the reach, unless the
      // search starts on the near face.
      n.State = n.From > 0.0 ? kMissed : kFound;
      n.Point = n.Ray.Start + n.Ray.Direction * n.From;
      return;
    }
    n.State = kBisect;
    n.Outside = m.T;
    n.Inside = m.Asked;
  }
  if (n.Inside - n.Outside > scene.March.NeighbourTolerance) return;
  n.State = kFound;
  n.Point = n.Ray.Start + n.Ray.Direction * n.Inside;
}

// The surface's slope across the sample from the hits of the rays beside it: the same surface
// the picture shows, at the scale of a quarter of a sample. Where rays on one side miss it, the
// sample's own hit stands in for them; where neither side of an axis meets it, or for a draft,
// the gradient of the escaping iterate's norm gives the normal.
void SampleTrace::FinishNormal(const LitScene& scene) {
  LitSample& s = *out_;
  const DVec3 centre = ray_.Start + ray_.Direction * hi_;
  DVec3 slope{0.0, 0.0, 0.0};
  bool fromRays = false;
  if (work_ != Work::Draft) {
    const bool hasLeft = neighbours_[0].State == kFound, hasRight = neighbours_[1].State == kFound;
    const bool hasBelow = neighbours_[2].State == kFound, hasAbove = neighbours_[3].State == kFound;
    if ((hasLeft || hasRight) && (hasBelow || hasAbove)) {
      const DVec3 across =
          (hasRight ? neighbours_[1].Point : centre) - (hasLeft ? neighbours_[0].Point : centre);
      const DVec3 up =
          (hasAbove ? neighbours_[3].Point : centre) - (hasBelow ? neighbours_[2].Point : centre);
      // Across x up points away from the viewer, into the picture.
      slope = Cross(up, across);
      fromRays = Dot(slope, slope) > 0.0;
    }
  }
  if (!fromRays) {
    SurfaceOrbit orbit;
    SurfaceOrbitAt(scene.Orbit, s.Point[0], s.Point[1], s.Point[2], orbit);
    ++count_->Evaluations;
    count_->Iterations += orbit.Iterations;
    slope = {orbit.Gradient[0], orbit.Gradient[1], orbit.Gradient[2]};
  }
  Store(s.Normal, ViewerSideNormal(slope, ray_.Direction));
  StartLight(scene);
}

// --- Shadow and occlusion ---

void SampleTrace::StartLight(const LitScene& scene) {
  LitSample& s = *out_;
  s.Shadow = 1.0f;
  s.Openness = 1.0f;
  if (work_ == Work::Draft || !s.Hit) {
    phase_ = Phase::Done;
    return;
  }
  p_ = Load(s.Point);
  n_ = Load(s.Normal);
  StartShadow(scene);
}

// Walks from the surface toward the light point until the light or the edge of the seen volume
// (or of the set's bound): 1 or 0 without softness (hard shadows), else the penumbra estimate
// min(1, k d / t) of the distances d met on the way, k = 4 / softness. The walk starts however
// the normal is turned: where the surface turns away from the light, the walk meets it at once.
void SampleTrace::StartShadow(const LitScene& scene) {
  const LightingRecord& lighting = scene.Lighting;
  if (lighting.Shadows == ShadowKind::Off) return StartOpenness(scene);
  const DVec3 toLight = scene.Camera.Light - p_;
  const double lightDistance = Length(toLight);
  if (!(lightDistance > 0.0)) return StartOpenness(scene);
  l_ = toLight * (1.0 / lightDistance);
  double end = DistanceToExit(scene.Camera, p_, l_);
  if (lightDistance < end) end = lightDistance;
  double enter, exit;
  if (!WithinBound(scene.March, p_, l_, enter, exit)) exit = 0.0;
  if (exit < end) end = exit;
  const double softness = lighting.Shadows == ShadowKind::Soft ? lighting.Softness : 0.0;
  k_ = softness > 0.0 ? 4.0 / softness : 0.0;
  visible_ = 1.0;
  BeginMarch(march_, scene.March.TraceEnd, end, false);
  if (!(march_.Start < march_.End)) return StartOpenness(scene);
  phase_ = Phase::Shadow;
}

// Away from the surface the estimates grow: the longer step grows too while it holds, and
// starts again short after it failed.
void SampleTrace::HearShadow(const LitScene& scene, const OrbitAnswer& a) {
  const MarchSettings& s = scene.March;
  March& m = march_;
  if (a.Inside) {
    out_->Shadow = 0.0f;
    return StartOpenness(scene);
  }
  if (k_ > 0.0) {
    const double penumbra = k_ * a.Distance / m.Asked;
    if (penumbra < visible_) visible_ = penumbra;
    if (visible_ < kDark) {
      out_->Shadow = StoreSingle(visible_ > 0.0 ? visible_ : 0.0);
      return StartOpenness(scene);
    }
  }
  if (!m.First && m.Relaxed && !(s.Safety * (m.Distance + a.Distance) >= m.Asked - m.T)) {
    m.Relaxed = false;
    m.Asked = m.T + m.Plain;
    m.Omega = 1.0;
  } else {
    if (!m.Relaxed) {
      m.Omega = s.Relaxation;
    } else if (m.Omega + s.RelaxationGrowth < s.LightRelaxation) {
      m.Omega = m.Omega + s.RelaxationGrowth;
    } else {
      m.Omega = s.LightRelaxation;
    }
    m.First = false;
    m.T = m.Asked;
    m.Distance = a.Distance;
    Propose(s, m, m.Omega);
  }
  if (m.Asked < m.End) return;
  out_->Shadow = StoreSingle(visible_);
  StartOpenness(scene);
}

// 1 for a surface point open to every side, toward 0 as the set closes in: the estimate at five
// points along the normal against their height above the surface.
void SampleTrace::StartOpenness(const LitScene& scene) {
  if (!(scene.Lighting.AmbientOcclusion > 0.0f)) {
    phase_ = Phase::Done;
    return;
  }
  // Only the points within the seen volume are asked about.
  openness_ = 0;
  for (int k = 0; k < kOpennessSamples; ++k)
    if (InsideVolume(scene.Camera, OpennessPoint(scene, k))) openness_ |= 1 << k;
  phase_ = openness_ ? Phase::Openness : Phase::Done;
}

// The k-th point above the surface, at heights in proportion to the box, so that the shading
// does not change with the picture's size.
DVec3 SampleTrace::OpennessPoint(const LitScene& scene, int k) const {
  return p_ + n_ * OpennessHeight(scene, k);
}

double SampleTrace::OpennessHeight(const LitScene& scene, int k) {
  return scene.Camera.BoxWidth / 160.0 * double(k + 1);
}

void SampleTrace::HearOpenness(const LitScene& scene, const OrbitBatch& batch) {
  // Nearer samples weigh more.
  double closed = 0.0, weight = 1.0, total = 0.0;
  int asked = first_;
  for (int k = 0; k < kOpennessSamples; ++k) {
    double fraction = 0.0;
    if (openness_ & (1 << k)) {
      const double height = OpennessHeight(scene, k);
      const OrbitAnswer a = batch.Answer(asked++);
      Count(*count_, a);
      const double free = a.Inside ? 0.0 : a.Distance;
      fraction = free < height ? 1.0 - free / height : 0.0;
    }
    closed = closed + weight * fraction;
    total = total + weight;
    weight = weight * 0.5;
  }
  out_->Openness = StoreSingle(1.0 - closed / total);
  phase_ = Phase::Done;
}

}  // namespace vexalon
