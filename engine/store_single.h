// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexalon {

// The rounding of a formula's double result to the single it is stored as.
// The empty asm takes the single in a register (or memory) and hands it back
// as a value the compiler knows nothing about: the rounding must happen here,
// and no later pass can use the unrounded double in its place or move the
// rounding past a use. (gcc 12 at -O3, inlining and vectorizing the view
// geometry, once fed the double result of a cosine straight into the next
// formula.) The asm emits no instruction.
inline float StoreSingle(double value) {
  float single = static_cast<float>(value);
#if defined(__x86_64__) || defined(__SSE2_MATH__)
  __asm__("" : "+x"(single));
#elif defined(__aarch64__)
  __asm__("" : "+w"(single));
#else
  __asm__("" : "+m"(single));
#endif
  return single;
}

}  // namespace vexalon
