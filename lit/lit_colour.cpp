// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_colour.h"

#include <cmath>

#include "lit/fixed_math.h"

namespace vexalon {

namespace {

double Rounded(double scaled, double top) {
  const double value = std::floor(scaled + 0.5);
  if (!(value > 0.0)) return 0.0;
  return value > top ? top : value;
}

}  // namespace

double LinearFromDisplay(double s) {
  if (s <= 0.04045) return s / 12.92;
  return FixedPow((s + 0.055) / 1.055, 2.4);
}

double DisplayFromLinear(double linear) {
  if (!(linear > 0.0)) return 0.0;
  if (linear >= 1.0) return 1.0;
  if (linear <= 0.0031308) return 12.92 * linear;
  return 1.055 * FixedPow(linear, 1.0 / 2.4) - 0.055;
}

uint8_t LinearTo8(double linear) {
  return uint8_t(Rounded(DisplayFromLinear(linear) * 255.0, 255.0));
}

uint16_t LinearTo16(double linear) {
  return uint16_t(Rounded(DisplayFromLinear(linear) * 65535.0, 65535.0));
}

}  // namespace vexalon
