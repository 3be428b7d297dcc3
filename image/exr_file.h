// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vexalon {

// One channel of an OpenEXR picture: its name and width * height 32-bit floats, rows from the
// top.
struct ExrChannel {
  std::string Name;
  const float* Plane;
};

// A scan-line OpenEXR file of 32-bit float channels, ZIP-compressed, as bytes; written by the
// OpenEXR library. Throws std::invalid_argument for a side outside 1..65535, no channels or a
// name given twice, and std::runtime_error when the library fails.
std::string EncodeExr(int width, int height, const std::vector<ExrChannel>& channels);

}  // namespace vexalon
