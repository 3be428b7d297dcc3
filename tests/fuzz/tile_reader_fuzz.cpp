// SPDX-License-Identifier: GPL-3.0-or-later
// Tile files of any content: the reader refuses or reads them without fault, a tile it takes
// lies within its picture, and its pixels land only inside the tile's rectangle.

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/indexed_image.h"
#include "image/tile_png.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vexalon;
  const MemoryFile file(std::string(reinterpret_cast<const char*>(data), size));
  TileHeader header;
  std::string error;
  if (!ReadTileHeader(file.Path(), header, error)) {
    FuzzCheck(!error.empty(), "a refused tile has a message");
    return 0;
  }
  const TilePlacement& p = header.Placement;
  FuzzCheck(p.Left >= 0 && p.Top >= 0 && p.Width >= 1 && p.Height >= 1 &&
                p.Left + p.Width <= p.PictureWidth && p.Top + p.Height <= p.PictureHeight,
            "a tile lies within its picture");
  if (int64_t(p.PictureWidth) * p.PictureHeight > (int64_t(1) << 22)) return 0;
  IndexedImage picture(p.PictureWidth, p.PictureHeight);
  ReadTilePixels(file.Path(), header, picture, error);
  for (int row = 0; row < p.PictureHeight; ++row) {
    for (int column = 0; column < p.PictureWidth; ++column) {
      const bool inside =
          column >= p.Left && column < p.Left + p.Width && row >= p.Top && row < p.Top + p.Height;
      FuzzCheck(inside || picture.IndexAt(column, row) == 255, "pixels only inside the tile");
    }
  }
  return 0;
}
