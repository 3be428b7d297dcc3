// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// "1.234 s", "2 min 05 s", "3 h 02 min".
std::string DurationText(double seconds);

}  // namespace vexalon
