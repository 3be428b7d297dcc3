// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/set_distance.h"

#include <cmath>

#include "engine/store_single.h"
#include "lit/fixed_math.h"

namespace vexalon {

OrbitSetup OrbitSetupOf(const ParameterRecord& work) {
  return {OrbitConstantOf(work), work.FourthDimension, work.MaxIterations};
}

bool InsideSet(const OrbitSetup& o, float x, float y, float z, unsigned& iterations) {
  OrbitIterate q{x, y, z, o.FourthDimension};
  unsigned n = 0;
  float m;
  for (;;) {
    q = NextIterate(q, o.Constant);
    ++n;
    m = SquaredNorm(q);
    if (n >= o.MaxIterations || m >= 2.0) break;
  }
  iterations += n;
  return m <= 2.0f;
}

double EstimateFrom(double norm, double product, unsigned index) {
  // |z'|^2 = 4^n product: the 4^n leaves the square root as an exact 2^-n.
  if (!(product >= kSmallestProduct) || index > 1022) return 0.0;
  const double scale = fixed_math_detail::PowerOfTwo(-int(index));
  return kEstimateFactor * std::sqrt(norm / product) * scale * FixedLog(norm * 0.5);
}

namespace {

// The squared norm before its rounding: the set test compares its rounding with 2, the estimate
// takes it as it is.
inline double UnroundedNorm(const OrbitIterate& q) {
  return double(q.a) * q.a + double(q.b) * q.b + double(q.c) * q.c + double(q.d) * q.d;
}

}  // namespace

OrbitAnswer AnswerOrbit(const OrbitSetup& o, float x, float y, float z, bool estimate) {
  const float w = o.FourthDimension;
  OrbitIterate q{x, y, z, w};
  double previous = double(x) * x + double(y) * y + double(z) * z + double(w) * w;
  double product = 1.0;
  unsigned n = 0;
  float m;
  float trap = 1e30f;
  // The classic orbit, with the product of the squared norms (the derivative bound) alongside.
  for (;;) {
    product = product * previous;
    q = NextIterate(q, o.Constant);
    ++n;
    previous = UnroundedNorm(q);
    m = StoreSingle(previous);
    if (n >= o.MaxIterations || m >= 2.0f) break;
    if (m < trap) trap = m;
  }
  if (trap > 2.0f) trap = m;  // ended at once: the end's own norm
  OrbitAnswer answer{m <= 2.0f, 0.0, trap, n};
  if (answer.Inside || !estimate) return answer;
  // Escaped at n: the set's points keep every iterate up to MaxIterations within the radius, so
  // each later iterate beyond it bounds the distance too; the last one bounds it best.
  double lastNorm = previous, lastProduct = product;
  unsigned last = n;
  while (n < o.MaxIterations && previous < kConvergedNorm) {
    product = product * previous;
    q = NextIterate(q, o.Constant);
    ++n;
    previous = UnroundedNorm(q);
    // Back within the radius: the iterate before stands.
    if (!(StoreSingle(previous) > 2.0f)) break;
    lastNorm = previous;
    lastProduct = product;
    last = n;
  }
  answer.Distance = EstimateFrom(lastNorm, lastProduct, last);
  answer.Iterations = n;
  return answer;
}

SetDistance DistanceToSet(const OrbitSetup& o, float x, float y, float z) {
  const OrbitAnswer a = AnswerOrbit(o, x, y, z, true);
  return {a.Inside, a.Distance, a.Iterations};
}

bool SurfaceOrbitAt(const OrbitSetup& o, float x, float y, float z, SurfaceOrbit& out) {
  OrbitIterate q{x, y, z, o.FourthDimension};
  // The Jacobian of the iterate by the point's three coordinates: one quaternion a column.
  double j[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  unsigned n = 0;
  float m;
  float trap = 1e30f;
  for (;;) {
    // d(q^2) = q h + h q = (2 a h0 - 2 v.u, 2 a u + 2 h0 v) for q = (a, v), h = (h0, u).
    for (auto& h : j) {
      const double h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3];
      h[0] = 2.0 * (double(q.a) * h0 - (double(q.b) * h1 + double(q.c) * h2 + double(q.d) * h3));
      h[1] = 2.0 * (double(q.a) * h1 + h0 * double(q.b));
      h[2] = 2.0 * (double(q.a) * h2 + h0 * double(q.c));
      h[3] = 2.0 * (double(q.a) * h3 + h0 * double(q.d));
    }
    q = NextIterate(q, o.Constant);
    ++n;
    m = SquaredNorm(q);
    if (n >= o.MaxIterations || m >= 2.0) break;
    if (m < trap) trap = m;
  }
  out.Iterations = n;
  if (trap > 2.0f) trap = m;  // escaped at once: the escape's own norm
  out.Trap = trap;
  if (m <= 2.0f) return false;
  for (int axis = 0; axis < 3; ++axis) {
    out.Gradient[axis] = 2.0 * (double(q.a) * j[axis][0] + double(q.b) * j[axis][1] +
                                double(q.c) * j[axis][2] + double(q.d) * j[axis][3]);
  }
  return true;
}

}  // namespace vexalon
