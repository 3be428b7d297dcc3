// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/tile_png.h"
#include "jobs/output_formats.h"

namespace vexalon {

// Whether the tiles' rectangles cover their picture exactly once; false with a message naming
// the first overlap or the gap. The tiles agree on the picture's size.
bool TilesCoverPicture(const std::vector<TilePlacement>& tiles,
                       const std::vector<std::string>& names, std::string& error);

// Whether the poster is one of its tiles (by name or as the same file), which would be
// overwritten while it is read; then true with a message.
bool PosterIsATile(const std::string& posterPath, const std::vector<std::string>& tilePaths,
                   std::string& error);

// vexalon-render --join -o POSTER TILE...: checks every tile, then writes the picture band by
// band as the tiles' rows are read, in memory for a band whatever the picture's size; the PNG
// (or OpenEXR file) compressed on `threads` threads (0: every processor the process may use).
// `format` is the poster's, by its name. PNG tiles join into a PNG or BMP poster, a lit
// picture's OpenEXR tiles into an OpenEXR poster (JoinExrTiles). Returns the exit status; on
// any refusal, also one found in the middle of a tile, nothing is written.
int RunJoin(const std::string& posterPath, const OutputFormat& format,
            const std::vector<std::string>& tilePaths, int threads = 0);

// The lit picture's OpenEXR tiles into its OpenEXR poster (cli/exr_tile_join.cpp).
int JoinExrTiles(const std::string& posterPath, const std::vector<std::string>& tilePaths,
                 int threads);

// "Joined 4 tiles into the 640x480 picture POSTER", on standard error.
void ShowJoined(std::size_t tiles, const TilePlacement& picture, const std::string& posterPath);

}  // namespace vexalon
