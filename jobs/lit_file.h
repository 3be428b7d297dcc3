// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "common/file_io.h"
#include "image/exr_file.h"
#include "image/tile_placement.h"
#include "jobs/output_formats.h"
#include "jobs/render_settings.h"
#include "jobs/smooth_file.h"
#include "lit/lit_picture.h"

namespace vexalon {

// An OpenEXR file written as its rows come, into a file that is put in place once it is
// complete: where the file is a device or pipe, which is written in order only, the file is
// kept in memory until then.
class ExrFileOutput {
 public:
  // Throws like ExrStreamWriter.
  ExrFileOutput(AtomicFileWriter& file, const ExrLayout& layout, int threads);
  ~ExrFileOutput();
  // The next rows from the top: planes[c], channel c's rows.
  void Take(const float* const* planes, int rows);
  IoResult Finish();

 private:
  AtomicFileWriter& file_;
  IoResult written_;
  std::string kept_;
  std::unique_ptr<ExrStreamWriter> exr_;
};

// A lit picture's file, written as its bands come (jobs/lit_renderer.h): an OpenEXR file of
// its passes, or its sRGB picture (lit/lit_output.h) as a PNG of the settings' depth (RGBA for
// a transparent background) or a 24-bit BMP. A tile's file records its placement: a PNG as
// every tile does (image/tile_png.h), an OpenEXR file in its windows (the data window the
// tile, the display window the whole picture) and in a string attribute "Vexalon tile" with
// the placement's text. The bytes never depend on the bands or the threads.
class LitFileOutput {
 public:
  // `placement`: a tile's, or null for the whole picture. Throws like the encoders.
  LitFileOutput(AtomicFileWriter& file, const OutputFormat& format, const RenderSettings& settings,
                const TilePlacement* placement, int threads);
  ~LitFileOutput();
  // The next band, from the top.
  void Take(const LitPicture& band);
  // After the last band: the file in its place.
  IoResult Finish();

 private:
  const int depth_;
  const bool alpha_;
  int rowsDone_ = 0;
  std::unique_ptr<ExrFileOutput> exr_;
  std::unique_ptr<SmoothFileOutput> rows_;
};

// The string attribute of an OpenEXR tile that holds its placement's text.
extern const char kExrTileAttribute[];

// The layout of a lit picture's OpenEXR file: the whole picture's, or with a placement a
// tile's.
ExrLayout LitExrLayout(int width, int height, const TilePlacement* placement);

// What a lit picture's OpenEXR tile holds besides its pixels.
struct ExrTileHeader {
  TilePlacement Placement;
  ExrFileHeader File;
};

// Reads the tile's header; false with a message when the file is no lit picture's OpenEXR tile
// (no OpenEXR file, other channels than a lit picture's, no placement or one that disagrees
// with its windows).
bool ReadExrTileHeader(const std::string& path, ExrTileHeader& header, std::string& error);

}  // namespace vexalon
