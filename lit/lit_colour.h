// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// sRGB's transfer function, written with the lit renderer's own power function so that every
// build gives the same bits. A display value c of 0..255 is linear L(c / 255); a linear value
// is shown as floor(E * 255 + 0.5) (or * 65535), E the display value, clamped.
double LinearFromDisplay(double display);  // display 0..1
double DisplayFromLinear(double linear);   // linear 0..1 (clamped)
uint8_t LinearTo8(double linear);
uint16_t LinearTo16(double linear);

}  // namespace vexalon
