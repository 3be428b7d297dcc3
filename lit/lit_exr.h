// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "lit/lit_picture.h"

namespace vexalon {

// The OpenEXR channel of each pass, by LitPicture::Pass: R, G, B (linear light), A (coverage),
// Z (view-space z of the nearest hit, +infinity for a miss), N.X, N.Y, N.Z (view-space unit
// normal on the viewer's side), Shadow and AO, each a plane of 32-bit floats.
const std::vector<std::string>& LitExrChannels();

// A lit picture as an OpenEXR file of those channels. Throws like EncodeExr.
std::string EncodeLitExr(const LitPicture& picture);

}  // namespace vexalon
