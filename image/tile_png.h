// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/indexed_image.h"
#include "image/tile_placement.h"

namespace vexalon {

// A tile is a PNG with two chunks before its image data: oFFs, the tile's top-left corner in
// pixels (as image viewers read it), and a tEXt chunk with the keyword "Vexalon tile" and the
// placement's text (image/tile_placement.h), which names the whole picture's size as well. An
// indexed tile is an 8-bit palette PNG, a smooth one an RGB PNG, a lit one an RGB or RGBA PNG.
extern const char kTileKeyword[];

// The PNG with the placement's two chunks added after its header chunk. The PNG is one that
// EncodePalettePng made.
std::string AddTilePlacement(const std::string& png, const TilePlacement& placement);

// The placement's two chunks, to follow a PNG's header chunk.
std::string TilePlacementChunks(const TilePlacement& placement);

// A smooth tile's colour table, which its colours came from, as the RGB PNG's suggested palette
// (a PLTE chunk after the placement's): tiles of different palettes are then told apart.
std::string TileTableChunk(const ColorTable& table);

// What a tile file holds besides its pixels: its place, and the colour table of its picture (an
// indexed tile's palette, a smooth tile's suggested palette; none in a smooth tile of 1.3).
struct TileHeader {
  TilePlacement Placement;
  bool HasTable = false;
  ColorTable Table{};
};

// Reads the tile's header; false with a message in `error` when the file is no tile (no PNG,
// no palette of 256 entries, no placement or one that disagrees with the tile's size).
bool ReadTileHeader(const std::string& path, TileHeader& header, std::string& error);

// Reads a tile's rows one after the other: memory for a row, whatever size the tile claims.
class TileRowReader {
 public:
  TileRowReader();
  ~TileRowReader();
  TileRowReader(TileRowReader&&) noexcept;
  TileRowReader& operator=(TileRowReader&&) noexcept;

  // Opens the tile again; false with a message when it is no longer the tile of the header.
  bool Open(const std::string& path, const TileHeader& header, std::string& error);
  // The next row from the top: the tile's width in indices (in RGB or RGBA components, 16-bit
  // ones most significant byte first, for a smooth or lit tile).
  bool ReadRow(uint8_t* row, std::string& error);
  // After the last row: checks the rest of the file, then closes it.
  bool Finish(std::string& error);

  struct Stream;

 private:
  std::unique_ptr<Stream> stream_;
};

// Reads the tile's pixels into the picture at the tile's place; false with a message when the
// file is damaged or no longer the tile its header described, or is a smooth or lit tile.
bool ReadTilePixels(const std::string& path, const TileHeader& header, IndexedImage& picture,
                    std::string& error);

}  // namespace vexalon
