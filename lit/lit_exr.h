// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "lit/lit_picture.h"

namespace vexalon {

// A lit picture as an OpenEXR file: R, G, B (linear light), A (coverage), Z (view-space z of
// the nearest hit, +infinity for a miss), N.X, N.Y, N.Z (view-space unit normal on the viewer's
// side), Shadow and AO, each a plane of 32-bit floats. Throws like EncodeExr.
std::string EncodeLitExr(const LitPicture& picture);

}  // namespace vexalon
