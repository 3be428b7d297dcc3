// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_output.h"

#include <vector>

#include "lit/lit_colour.h"

namespace vexalon {

TrueColourImage LitToTrueColour(const LitPicture& picture, int depth, bool alpha) {
  const LitRegion& region = picture.Region;
  TrueColourImage image(region.Width, region.Height, depth, alpha);
  const int channels = image.Channels();
  std::vector<uint16_t> wide(std::size_t(region.Width) * std::size_t(channels));
  for (int row = 0; row < region.Height; ++row) {
    uint8_t* out = image.Row(row);
    for (int column = 0; column < region.Width; ++column) {
      const std::size_t at = picture.Offset(column, row);
      const double coverage = picture.Planes[LitPicture::Alpha][at];
      double scale = 1.0;
      if (alpha) scale = coverage > 0.0 ? 1.0 / coverage : 0.0;
      for (int c = 0; c < channels; ++c) {
        const double linear =
            c < 3 ? double(picture.Planes[LitPicture::Red + c][at]) * scale : coverage;
        const std::size_t k = std::size_t(column) * std::size_t(channels) + std::size_t(c);
        if (depth == 8) {
          // Coverage is a fraction, not a colour: stored as it is.
          out[k] = c < 3 ? LinearTo8(linear) : uint8_t(linear * 255.0 + 0.5);
        } else {
          wide[k] = c < 3 ? LinearTo16(linear) : uint16_t(linear * 65535.0 + 0.5);
        }
      }
    }
    if (depth == 16) StoreComponents16(wide.data(), region.Width, out, channels);
  }
  return image;
}

}  // namespace vexalon
