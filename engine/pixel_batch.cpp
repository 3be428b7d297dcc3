// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pixel_batch.h"

#include <cstdlib>
#include <cstring>

#include "engine/pixel_rays.h"
#include "engine/vector_probe.h"

namespace vexalon {

namespace {

constexpr int kBatch = 64;  // pixels whose rays are marched together

// VEXALON_SCALAR=1 in the environment keeps every calculation on the scalar
// evaluator, as on a processor without the vector unit.
bool ScalarForced() {
  const char* value = std::getenv("VEXALON_SCALAR");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool DetectVectorUnit() {
  if (ScalarForced()) return false;
#if defined(VEXALON_HAVE_AVX2_PATH)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

#if defined(VEXALON_HAVE_AVX2_PATH)
void EvaluateVector(const EvaluationContext& context, const PixelCoordinate* pixels, int count,
                    uint8_t* out, uint64_t& iterations, const std::atomic<bool>* cancel) {
  Vec3 starts[3 * kBatch];
  float depths[3 * kBatch];
  float surfaceX[kBatch], surfaceY[kBatch];
  for (int first = 0; first < count; first += kBatch) {
    const int n = count - first < kBatch ? count - first : kBatch;
    for (int k = 0; k < n; ++k) {
      const PixelRays rays = RaysOfPixel(context, pixels[first + k].x, pixels[first + k].y);
      for (int r = 0; r < 3; ++r) starts[3 * k + r] = rays.Start[r];
      surfaceX[k] = rays.X;
      surfaceY[k] = rays.Y;
    }
    if (!ProbeDepthsAvx2(context, starts, 3 * n, depths, iterations, cancel)) return;
    for (int k = 0; k < n; ++k) {
      const float d1 = depths[3 * k], d2 = depths[3 * k + 1], d0 = depths[3 * k + 2];
      out[first + k] =
          static_cast<uint8_t>(ShadeIndex(context, d1, d2, d0, surfaceX[k], surfaceY[k], d0));
    }
  }
}
#endif

}  // namespace

bool VectorPathAvailable() {
  static const bool available = DetectVectorUnit();
  return available;
}

void EvaluatePixels(EvaluatorPath path, const EvaluationContext& context,
                    const PixelCoordinate* pixels, int count, uint8_t* out, uint64_t* iterations,
                    const std::atomic<bool>* cancel) {
  uint64_t spent = 0;
#if defined(VEXALON_HAVE_AVX2_PATH)
  // A single pixel's three rays are too few for the vector path to be faster.
  if (path == EvaluatorPath::Vector && count > 1 && VectorPathAvailable()) {
    EvaluateVector(context, pixels, count, out, spent, cancel);
    if (iterations) *iterations += spent;
    return;
  }
#endif
  {
    for (int k = 0; k < count; ++k) {
      if (!cancel) {
        out[k] =
            static_cast<uint8_t>(EvaluatePixelCounted(context, pixels[k].x, pixels[k].y, spent));
        continue;
      }
      int index = 0;
      if (!EvaluatePixelCancellable(context, pixels[k].x, pixels[k].y, spent, *cancel, index))
        break;
      out[k] = static_cast<uint8_t>(index);
    }
  }
  if (iterations) *iterations += spent;
}

}  // namespace vexalon
