// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/indexed_image.h"

namespace vexalon {

// Where a tile lies in the whole picture. A tile is an 8-bit palette PNG with two chunks before
// its image data: oFFs, the tile's top-left corner in pixels (as image viewers read it), and a
// tEXt chunk with the keyword "Vexalon tile" and the text "region X,Y,W,H of WIDTHxHEIGHT",
// which names the whole picture's size as well.
struct TilePlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int PictureWidth = 0;
  int PictureHeight = 0;
  // A tile of a smooth picture: N x N samples a pixel (0: an indexed tile), and the bits of a
  // colour component, 8 or 16. Its text ends in " supersample N"; it is an RGB PNG.
  int Supersample = 0;
  int Depth = 8;
};

extern const char kTileKeyword[];

// The tile's text: "region 0,0,320,240 of 640x480", or "region 0,0,320,240 of 640x480
// supersample 3" for a smooth tile.
std::string TileText(const TilePlacement& placement);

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
  // The next row from the top: the tile's width in indices (in RGB components, 16-bit ones
  // most significant byte first, for a smooth tile).
  bool ReadRow(uint8_t* row, std::string& error);
  // After the last row: checks the rest of the file, then closes it.
  bool Finish(std::string& error);

  struct Stream;

 private:
  std::unique_ptr<Stream> stream_;
};

// Reads the tile's pixels into the picture at the tile's place; false with a message when the
// file is damaged or no longer the tile its header described, or is a smooth tile.
bool ReadTilePixels(const std::string& path, const TileHeader& header, IndexedImage& picture,
                    std::string& error);

}  // namespace vexalon
