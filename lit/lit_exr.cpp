// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_exr.h"

#include "image/exr_file.h"

namespace vexalon {

const std::vector<std::string>& LitExrChannels() {
  static const std::vector<std::string> names = {"R",   "G",   "B",   "A",      "Z",
                                                 "N.X", "N.Y", "N.Z", "Shadow", "AO"};
  return names;
}

std::string EncodeLitExr(const LitPicture& picture) {
  std::vector<ExrChannel> channels;
  for (int pass = 0; pass < LitPicture::kPasses; ++pass)
    channels.push_back({LitExrChannels()[std::size_t(pass)], picture.Planes[pass].data()});
  return EncodeExr(picture.Region.Width, picture.Region.Height, channels);
}

}  // namespace vexalon
