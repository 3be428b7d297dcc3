// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/set_distance.h"

#include <cmath>

#include "lit/fixed_math.h"

namespace vexalon {

namespace {

// Beyond this squared norm the estimate has converged to many digits and the iterates would
// soon overflow a single.
constexpr double kConverged = 1e12;

// 0.5 |z| log(|z| / sqrt 2) / |z'| from m = |z|^2 and the derivative's square d2 = |z'|^2.
double Estimate(double m, double d2) {
  return 0.25 * std::sqrt(m / d2) * FixedLog(m * 0.5);
}

}  // namespace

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

SetDistance DistanceToSet(const OrbitSetup& o, float x, float y, float z) {
  OrbitIterate q{x, y, z, o.FourthDimension};
  double d2 = 1.0;  // |z'|^2: the point's coordinates enter the first iterate unscaled
  double previous =
      double(x) * x + double(y) * y + double(z) * z + double(o.FourthDimension) * o.FourthDimension;
  unsigned n = 0;
  float m;
  // The classic orbit, with the derivative bound alongside.
  for (;;) {
    d2 = 4.0 * previous * d2;
    q = NextIterate(q, o.Constant);
    ++n;
    m = SquaredNorm(q);
    previous = m;
    if (n >= o.MaxIterations || m >= 2.0) break;
  }
  if (m <= 2.0f) return {true, 0.0, n};
  // Escaped at n: the set's points keep every iterate up to MaxIterations within the radius, so
  // each later iterate beyond it bounds the distance too; the last one bounds it best.
  const double first = Estimate(m, d2);
  double last = first;
  while (n < o.MaxIterations && previous < kConverged) {
    d2 = 4.0 * previous * d2;
    q = NextIterate(q, o.Constant);
    ++n;
    previous = double(SquaredNorm(q));
    if (!(previous > 2.0)) break;  // back within the radius: the escape's estimate stands
    last = Estimate(previous, d2);
  }
  const double distance = last > first ? last : first;
  return {false, distance, n};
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
