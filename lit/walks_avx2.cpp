// SPDX-License-Identifier: GPL-3.0-or-later
// The walks four at a time: walk_steps.h's steps with four doubles a value (built with -mavx2
// -mfma and -ffp-contract=off: every multiplication and addition as written, none fused), and
// the points they ask about rounded to singles four at a time.

#include <immintrin.h>

#include <cstring>

#include "lit/walk_steps.h"
#include "lit/walks.h"

namespace vexalon {

namespace {

struct VReal {
  __m256d v;
};
struct VMask {
  __m256d v;
};

inline VReal operator+(VReal a, VReal b) {
  return {_mm256_add_pd(a.v, b.v)};
}
inline VReal operator-(VReal a, VReal b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
inline VReal operator*(VReal a, VReal b) {
  return {_mm256_mul_pd(a.v, b.v)};
}
inline VReal operator/(VReal a, VReal b) {
  return {_mm256_div_pd(a.v, b.v)};
}
inline VMask operator&(VMask a, VMask b) {
  return {_mm256_and_pd(a.v, b.v)};
}
inline VMask operator|(VMask a, VMask b) {
  return {_mm256_or_pd(a.v, b.v)};
}

// Four walks at a time; `at` is a multiple of 4.
struct VectorLanes {
  using Real = VReal;
  using Mask = VMask;
  static VReal Load(const double* p, int at) { return {_mm256_load_pd(p + at)}; }
  static void Store(double* p, int at, VReal v) { _mm256_store_pd(p + at, v.v); }
  static VMask LoadMask(const double* p, int at) { return {_mm256_load_pd(p + at)}; }
  static void StoreMask(double* p, int at, VMask m) { _mm256_store_pd(p + at, m.v); }
  static VReal Constant(double x) { return {_mm256_set1_pd(x)}; }
  static VMask Not(VMask m) {
    return {_mm256_xor_pd(m.v, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)))};
  }
  static VMask Less(VReal a, VReal b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
  static VMask Greater(VReal a, VReal b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
  static VMask GreaterEqual(VReal a, VReal b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
  static VMask Equal(VReal a, VReal b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
  static VReal Select(VMask m, VReal a, VReal b) { return {_mm256_blendv_pd(b.v, a.v, m.v)}; }
  static VMask Select(VMask m, VMask a, VMask b) { return {_mm256_blendv_pd(b.v, a.v, m.v)}; }
};

// Four answers' test as a mask, from their bytes.
inline VMask InsideOf(const OrbitBatch& batch, int k) {
  int32_t bytes;
  std::memcpy(&bytes, batch.Inside + k, sizeof bytes);
  const __m256i wide = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(bytes));
  return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(wide, _mm256_setzero_si256()))};
}

// The points Start + Direction Asked of a list's walks, rounded, from the batch's `count` on.
void AskList(const WalkRays& w, OrbitBatch& batch, int count) {
  for (int at = 0; at < w.Count; at += 4) {
    const __m256d t = _mm256_load_pd(w.Asked + at);
    const __m256d x =
        _mm256_add_pd(_mm256_load_pd(w.SX + at), _mm256_mul_pd(_mm256_load_pd(w.DX + at), t));
    const __m256d y =
        _mm256_add_pd(_mm256_load_pd(w.SY + at), _mm256_mul_pd(_mm256_load_pd(w.DY + at), t));
    const __m256d z =
        _mm256_add_pd(_mm256_load_pd(w.SZ + at), _mm256_mul_pd(_mm256_load_pd(w.DZ + at), t));
    _mm_storeu_ps(batch.X + count + at, _mm256_cvtpd_ps(x));
    _mm_storeu_ps(batch.Y + count + at, _mm256_cvtpd_ps(y));
    _mm_storeu_ps(batch.Z + count + at, _mm256_cvtpd_ps(z));
  }
}

}  // namespace

void AskWalksAvx2(const FindLists& find, const ShadowLists& shadow, const PointLists& point,
                  OrbitBatch& batch) {
  AskList(find, batch, 0);
  for (int at = 0; at < find.Count; ++at) {
    uint64_t bits;
    std::memcpy(&bits, find.Bisect + at, sizeof bits);
    batch.Estimate[at] = bits == 0;
  }
  int count = find.Count;
  AskList(shadow, batch, count);
  std::memset(batch.Estimate + count, 1, std::size_t(shadow.Count));
  count += shadow.Count;
  AskList(point, batch, count);
  std::memset(batch.Estimate + count, 1, std::size_t(point.Count));
  batch.Count = count + point.Count;
}

void StepWalksAvx2(const WalkSettings& settings, FindLists& find, ShadowLists& shadow,
                   const OrbitBatch& batch) {
  for (int at = 0; at < find.Count; at += 4)
    StepFind<VectorLanes>(settings, find, at, InsideOf(batch, at),
                          {_mm256_loadu_pd(batch.Distance + at)});
  const int first = find.Count;
  for (int at = 0; at < shadow.Count; at += 4)
    StepShadow<VectorLanes>(settings, shadow, at, InsideOf(batch, first + at),
                            {_mm256_loadu_pd(batch.Distance + first + at)});
}

}  // namespace vexalon
