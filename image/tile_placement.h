// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vexalon {

// Where a tile lies in the whole picture, and what kind of picture it is a tile of. The tile's
// file records it as a text, "region X,Y,W,H of WIDTHxHEIGHT", followed by " supersample N"
// for a tile of a smooth picture or " lit N scene KEY" for one of a lit picture.
struct TilePlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int PictureWidth = 0;
  int PictureHeight = 0;
  // A tile of a smooth or a lit picture: N x N samples a pixel (0: an indexed tile), and the
  // bits of a colour component, 8 or 16, as its PNG's header gives them.
  int Supersample = 0;
  int Depth = 8;
  // A tile of a lit picture: an RGB or (a transparent background) RGBA PNG, or an OpenEXR file
  // of its passes. Scene is what its pixels depend on besides their place (the records, the
  // colours, N), written as 16 hexadecimal digits, so that tiles of different scenes are not
  // joined.
  bool Lit = false;
  uint64_t Scene = 0;
  bool Alpha = false;  // from the PNG's header: an RGBA tile
};

bool SamePlacement(const TilePlacement& a, const TilePlacement& b);

// The tile's text: "region 0,0,320,240 of 640x480", "region 0,0,320,240 of 640x480
// supersample 3" for a smooth tile, "region 0,0,320,240 of 640x480 lit 2 scene
// 0123456789abcdef" for a lit one.
std::string TileText(const TilePlacement& placement);

// The text as TileText writes it, in the one way it writes it (no signs, no zeros in front, N
// from 1 to 8); false for any other text. Depth and Alpha are left as they were.
bool ParseTileText(const std::string& text, TilePlacement& placement);

// Whether the placement lies within a picture of at most 65535 pixels a side.
bool PlacementFits(const TilePlacement& placement);

}  // namespace vexalon
