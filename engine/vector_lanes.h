// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the vector paths share (files built with -mavx2 -mfma only): the rounding of four
// doubles to singles and the packing of the lanes that go on.

#include <immintrin.h>

namespace vexalon {

// Rounds every lane to the nearest single, as storing a float does. The rounded singles pass
// the same kind of barrier as StoreSingle's, so that no pass can fold the conversion and its
// widening back into nothing.
inline __m256d Single(__m256d x) {
  __m128 single = _mm256_cvtpd_ps(x);
  __asm__("" : "+x"(single));
  return _mm256_cvtps_pd(single);
}

// Moves the lanes picked by a 4-bit mask to the front, in order. No array lives on the stack of
// this or of the marches' functions: the stack protector then has nothing to guard in the loops.
class LanePacker {
 public:
  LanePacker() {
    for (int bits = 0; bits < 16; ++bits) {
      table_[bits] =
          _mm256_setr_epi64x(PairOf(bits, 0), PairOf(bits, 1), PairOf(bits, 2), PairOf(bits, 3));
      narrow_[bits] =
          _mm_setr_epi32(LaneOf(bits, 0), LaneOf(bits, 1), LaneOf(bits, 2), LaneOf(bits, 3));
    }
  }
  __m256i Order(int bits) const { return table_[bits]; }
  static void Store(double* to, __m256d v, __m256i order) {
    _mm256_storeu_pd(to, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order)));
  }
  // The same for four 32-bit lanes.
  __m128i NarrowOrder(int bits) const { return narrow_[bits]; }
  static void Store(float* to, __m128 v, __m128i order) {
    _mm_storeu_ps(to, _mm_permutevar_ps(v, order));
  }
  static void Store(int* to, __m128i v, __m128i order) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(v), order)));
  }

 private:
  // The two single-sized halves of the picked lane that goes to place `to`, as the low and high
  // index of one 64-bit element; 0 past the last picked lane.
  static long long PairOf(int bits, int to) {
    for (int lane = 0; lane < 4; ++lane) {
      if ((bits & (1 << lane)) && to-- == 0) return 2LL * lane | (2LL * lane + 1) << 32;
    }
    return 0;
  }
  // The picked lane that goes to place `to`; 0 past the last one.
  static int LaneOf(int bits, int to) {
    for (int lane = 0; lane < 4; ++lane) {
      if ((bits & (1 << lane)) && to-- == 0) return lane;
    }
    return 0;
  }

  __m256i table_[16];
  __m128i narrow_[16];
};

inline const LanePacker& Packer() {
  static const LanePacker packer;
  return packer;
}

}  // namespace vexalon
