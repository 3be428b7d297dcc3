// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/tile_png.h"

namespace vexalon {

// Whether the tiles' rectangles cover their picture exactly once; false with a message naming
// the first overlap or the gap. The tiles agree on the picture's size.
bool TilesCoverPicture(const std::vector<TilePlacement>& tiles,
                       const std::vector<std::string>& names, std::string& error);

// vexalon-render --join -o POSTER TILE...: checks every tile, then writes the picture band by
// band as the tiles' rows are read, in memory for a band whatever the picture's size; the PNG
// compressed on `threads` threads (0: every processor the process may use). Returns the exit
// status; on any refusal, also one found in the middle of a tile, nothing is written.
int RunJoin(const std::string& posterPath, const std::vector<std::string>& tilePaths,
            int threads = 0);

}  // namespace vexalon
