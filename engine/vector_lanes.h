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

// Moves the lanes picked by a 4-bit mask to the front, in order.
class LanePacker {
 public:
  LanePacker() {
    for (int bits = 0; bits < 16; ++bits) {
      alignas(32) int index[8] = {};
      int to = 0;
      for (int lane = 0; lane < 4; ++lane) {
        if (bits & (1 << lane)) {
          index[2 * to] = 2 * lane;
          index[2 * to + 1] = 2 * lane + 1;
          ++to;
        }
      }
      table_[bits] = _mm256_load_si256(reinterpret_cast<const __m256i*>(index));
    }
  }
  __m256i Order(int bits) const { return table_[bits]; }
  static void Store(double* to, __m256d v, __m256i order) {
    _mm256_storeu_pd(to, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order)));
  }

 private:
  __m256i table_[16];
};

inline const LanePacker& Packer() {
  static const LanePacker packer;
  return packer;
}

}  // namespace vexalon
