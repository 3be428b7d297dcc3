// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_exr.h"

#include "image/exr_file.h"

namespace vexalon {

std::string EncodeLitExr(const LitPicture& picture) {
  static const char* const kNames[LitPicture::kPasses] = {"R",   "G",   "B",   "A",      "Z",
                                                          "N.X", "N.Y", "N.Z", "Shadow", "AO"};
  std::vector<ExrChannel> channels;
  for (int pass = 0; pass < LitPicture::kPasses; ++pass)
    channels.push_back({kNames[pass], picture.Planes[pass].data()});
  return EncodeExr(picture.Region.Width, picture.Region.Height, channels);
}

}  // namespace vexalon
