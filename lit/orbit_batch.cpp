// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/orbit_batch.h"

#include "engine/pixel_batch.h"

namespace vexalon {

void AnswerBatch(const OrbitSetup& orbit, OrbitBatch& batch, bool vector) {
#if defined(VEXALON_HAVE_AVX2_PATH)
  if (vector && batch.Count > 1 && VectorPathAvailable()) return AnswerBatchAvx2(orbit, batch);
#else
  (void)vector;
#endif
  for (int k = 0; k < batch.Count; ++k) {
    const OrbitAnswer a = AnswerOrbit(orbit, batch.X[k], batch.Y[k], batch.Z[k], batch.Estimate[k]);
    batch.Inside[k] = a.Inside;
    batch.Distance[k] = a.Distance;
    batch.Iterations[k] = a.Iterations;
  }
}

}  // namespace vexalon
