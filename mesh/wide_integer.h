// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// Sums of lattice volumes: exact, so that they add up to the same number in any order (a slab's
// part and the whole mesh alike), and wide enough for a triangle's volume term in ticks.
__extension__ typedef __int128 WideInteger;

std::string WideIntegerText(WideInteger value);
// False for anything but an optional minus and decimal digits that fit.
bool ParseWideInteger(const std::string& text, WideInteger& value);

}  // namespace vexalon
