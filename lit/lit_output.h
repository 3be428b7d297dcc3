// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/true_colour_image.h"
#include "lit/lit_picture.h"

namespace vexalon {

// The beauty of a lit picture in sRGB, 8 or 16 bits a component, for PNG and BMP files and the
// screen. With `alpha` (a transparent background) the picture gets the coverage as its opacity
// and the colour of the surface alone (the mean colour divided by the coverage); otherwise the
// mean colour with its background. Values above 1 are shown as 1.
TrueColourImage LitToTrueColour(const LitPicture& picture, int depth, bool alpha);

}  // namespace vexalon
