// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pixel_evaluator.h"

#include <cmath>

#include "engine/orbit_step.h"
#include "engine/pixel_rays.h"
#include "engine/store_single.h"

namespace vexalon {

namespace {

// Every stored result goes through the rounding barrier.
float Single(double value) {
  return StoreSingle(value);
}

// A counter sees every orbit's iterations and says whether the march goes on.
struct NoCount {
  void Add(unsigned) {}
  static constexpr bool GoesOn() { return true; }
};

struct Count {
  uint64_t& total;
  void Add(unsigned n) { total += n; }
  static constexpr bool GoesOn() { return true; }
};

// Looks at the cancel flag after every orbit, so that a stop takes effect
// within one orbit even in a pixel of billions of iterations; the pixel's
// index is then meaningless and thrown away.
struct CancellableCount {
  uint64_t& total;
  const std::atomic<bool>& cancel;
  bool cancelled = false;
  void Add(unsigned n) {
    total += n;
    cancelled = cancelled || cancel.load(std::memory_order_relaxed);
  }
  bool GoesOn() const { return !cancelled; }
};

template <class Counter>
float Orbit(const EvaluationContext& c, float x, float y, float z, Counter& counter) {
  const ParameterRecord& w = c.Work;
  const OrbitConstant k = OrbitConstantOf(w);
  OrbitIterate q{x, y, z, w.FourthDimension};
  unsigned n = 0;
  float m;
  for (;;) {
    q = NextIterate(q, k);
    ++n;
    m = SquaredNorm(q);
    if (n >= w.MaxIterations || m >= 2.0) break;
  }
  counter.Add(n);
  return m;
}

Vec3 Add(Vec3 p, Vec3 q) {
  return {Single(double(p.x) + double(q.x)), Single(double(p.y) + double(q.y)),
          Single(double(p.z) + double(q.z))};
}

Vec3 Subtract(Vec3 p, Vec3 q) {
  return {Single(double(p.x) - double(q.x)), Single(double(p.y) - double(q.y)),
          Single(double(p.z) - double(q.z))};
}

template <class Counter>
float Probe(const EvaluationContext& c, Vec3 p, Counter& counter) {
  const ViewGeometry& g = c.Geometry;
  const unsigned steps = c.Work.Step;
  const unsigned fineSteps = c.Work.FineStep;
  unsigned i = 0;
  float m;
  do {
    p = Add(p, g.RayStep);
    m = Orbit(c, p.x, p.y, p.z, counter);
    ++i;
  } while (!(m <= 2.0) && i < steps && counter.GoesOn());

  if (i >= steps) return MissDepth(c);

  unsigned j = 0;
  do {
    ++j;
    p = Subtract(p, g.FineRayStep);
    m = Orbit(c, p.x, p.y, p.z, counter);
  } while (!(m >= 2.0) && j < fineSteps && counter.GoesOn());
  return HitDepth(c, i, j);
}

template <class Counter>
int Evaluate(const EvaluationContext& c, int x, int y, Counter& counter) {
  const PixelRays rays = RaysOfPixel(c, x, y);
  const float d1 = Probe(c, rays.Start[0], counter);
  const float d2 = Probe(c, rays.Start[1], counter);
  const float d0 = Probe(c, rays.Start[2], counter);
  return ShadeIndex(c, d1, d2, d0, rays.X, rays.Y, d0);
}

}  // namespace

PixelRays RaysOfPixel(const EvaluationContext& c, int x, int y) {
  const ViewGeometry& g = c.Geometry;
  const double dx = x, dy = y;
  const Vec3 q = {Single(double(g.Origin.x) + dx * g.PixelStep.x + dy * g.RowStep.x),
                  Single(double(g.Origin.y) + dx * g.PixelStep.y + dy * g.RowStep.y),
                  Single(double(g.Origin.z) + dx * g.PixelStep.z + dy * g.RowStep.z)};
  PixelRays rays;
  rays.Start[0] = {Single(double(q.x) - double(g.PixelWidth)), q.y, q.z};
  rays.Start[1] = {q.x, Single(double(q.y) - double(g.PixelHeight)), q.z};
  rays.Start[2] = q;
  rays.X = Single(double(c.Fractal.MinX) + double(g.PixelWidth) * dx);
  rays.Y = Single(double(c.Fractal.MinY) + double(g.PixelHeight) * dy);
  return rays;
}

float MissDepth(const EvaluationContext& c) {
  return Single(double(c.Fractal.MaxZ) + double(c.Geometry.DepthStep));
}

float HitDepth(const EvaluationContext& c, unsigned i, unsigned j) {
  const ViewGeometry& g = c.Geometry;
  return Single(double(c.Fractal.MinZ) + double(g.DepthStep) * i - double(g.FineDepthStep) * j);
}

EvaluationContext MakeEvaluationContext(const ParameterRecord& fractalParameters,
                                        const ParameterRecord& workParameters, int imageWidth,
                                        int imageHeight) {
  return {ComputeViewGeometry(workParameters, imageWidth, imageHeight), workParameters,
          fractalParameters};
}

float IterateOrbit(const EvaluationContext& context, float x, float y, float z) {
  NoCount counter;
  return Orbit(context, x, y, z, counter);
}

float ProbeDepth(const EvaluationContext& context, Vec3 start) {
  NoCount counter;
  return Probe(context, start, counter);
}

int ShadeIndex(const EvaluationContext& c, float d1, float d2, float d0, float X, float Y,
               float Z) {
  const ParameterRecord& w = c.Work;
  const double pw = c.Geometry.PixelWidth, ph = c.Geometry.PixelHeight;
  const float lx = Single(double(X) - double(w.LightX));
  const float ly = Single(double(Y) - double(w.LightY));
  const float lz = Single(double(Z) - double(w.LightZ));
  const float lightLength = Single(std::sqrt(double(lx) * lx + double(ly) * ly + double(lz) * lz));

  const float nx = Single(2.0 * ph * (double(d1) - double(d0)));
  const float ny = Single(2.0 * pw * (double(d2) - double(d0)));
  const float nz = Single(2.0 * pw * 2.0 * ph);
  const float normalLength = Single(std::sqrt(double(nx) * nx + double(ny) * ny + double(nz) * nz));

  const float cosine = Single((double(nx) * lx + double(ny) * ly + double(nz) * lz) /
                              (double(normalLength) * lightLength));
  // A zero-length light vector or normal leaves the cosine undefined (NaN); such
  // a pixel is shown as background.
  if (std::isnan(cosine)) return 0;
  if (cosine < 0.0f) return 255;
  if (!(Z <= c.Fractal.MaxZ)) return 0;
  const int r = static_cast<int>(254.0 * cosine + 1.0);
  return r >= 255 ? 254 : r;
}

int EvaluatePixel(const EvaluationContext& context, int x, int y) {
  NoCount counter;
  return Evaluate(context, x, y, counter);
}

int EvaluatePixelCounted(const EvaluationContext& context, int x, int y, uint64_t& iterations) {
  Count counter{iterations};
  return Evaluate(context, x, y, counter);
}

bool EvaluatePixelCancellable(const EvaluationContext& context, int x, int y, uint64_t& iterations,
                              const std::atomic<bool>& cancel, int& index) {
  CancellableCount counter{iterations, cancel};
  index = Evaluate(context, x, y, counter);
  return !counter.cancelled;
}

}  // namespace vexalon
