// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"
#include "engine/store_single.h"

namespace vexalon {

// One iterate of the orbit q -> q^2 + c, every component a stored single.
struct OrbitIterate {
  float a, b, c, d;
};

// The constant in double, as every formula of the orbit adds it.
struct OrbitConstant {
  double i, j, k, l;
};

inline OrbitConstant OrbitConstantOf(const ParameterRecord& work) {
  return {work.i, work.j, work.k, work.l};
}

// q^2 + c, all four components from the old values: the one definition of the orbit that the
// classic evaluator, the lit renderer and every other user of the set share.
inline OrbitIterate NextIterate(const OrbitIterate& q, const OrbitConstant& k) {
  const float t = StoreSingle(double(q.a) + double(q.a));
  return {StoreSingle(double(q.a) * q.a - double(q.b) * q.b - double(q.c) * q.c -
                      double(q.d) * q.d + k.i),
          StoreSingle(k.j + double(t) * q.b), StoreSingle(k.k + double(t) * q.c),
          StoreSingle(k.l + double(t) * q.d)};
}

// The squared norm as the set test compares it with 2.
inline float SquaredNorm(const OrbitIterate& q) {
  return StoreSingle(double(q.a) * q.a + double(q.b) * q.b + double(q.c) * q.c + double(q.d) * q.d);
}

}  // namespace vexalon
