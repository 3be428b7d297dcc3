// SPDX-License-Identifier: GPL-3.0-or-later
// Lit OpenEXR tiles of any content: the header reader refuses or reads them without fault, a tile
// it takes lies within its picture, and its rows read in bands, or fail, without fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/lit_file.h"
#include "lit/lit_exr.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vexalon;
  const MemoryFile file(std::string(reinterpret_cast<const char*>(data), size));
  ExrTileHeader header;
  std::string error;
  if (!ReadExrTileHeader(file.Path(), header, error)) {
    FuzzCheck(!error.empty(), "a refused tile has a message");
    return 0;
  }
  const TilePlacement& p = header.Placement;
  FuzzCheck(p.Left >= 0 && p.Top >= 0 && p.Width >= 1 && p.Height >= 1 &&
                p.Left + p.Width <= p.PictureWidth && p.Top + p.Height <= p.PictureHeight,
            "a tile lies within its picture");
  ExrRowReader reader;
  ExrFileHeader again;
  if (!reader.Open(file.Path(), again, error)) return 0;
  // The first rows, in bands of 16 as the join reads them: a claimed size costs no more.
  const std::vector<std::string>& names = LitExrChannels();
  const int band = 16;
  std::vector<std::vector<float>> planes(names.size(),
                                         std::vector<float>(std::size_t(p.Width) * band));
  std::vector<float*> into;
  for (auto& plane : planes) into.push_back(plane.data());
  for (int top = 0; top < std::min(p.Height, 4 * band); top += band) {
    if (!reader.ReadRows(top, std::min(band, p.Height - top), names, into.data(), error)) break;
  }
  return 0;
}
