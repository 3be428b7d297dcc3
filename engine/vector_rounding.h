// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexalon {

// The squared norm of an orbit's iterate is only compared with 2, so the
// vector path compares the double before its rounding to a single instead:
// a double rounds to a single >= 2 exactly when it is at least
// kLeastRoundingToTwo (the midpoint below 2 rounds to the even 2), and to a
// single <= 2 exactly when it is at most kGreatestRoundingToTwo (the midpoint
// above 2, which also rounds to 2).
constexpr double kLeastRoundingToTwo = 2.0 - 0x1p-24;
constexpr double kGreatestRoundingToTwo = 2.0 + 0x1p-23;

}  // namespace vexalon
