// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "image/picture_file.h"
#include "image/png_writer.h"
#include "jobs/picture_sink.h"

namespace vexalon {

// A true-colour picture's file (a smooth or lit picture's), written as its rows come: an RGB or
// RGBA PNG of 8 or 16 bits a component or, 8-bit RGB only, a 24-bit BMP. The bytes are those of
// the picture encoded whole (EncodeTrueColourPng, Bmp24File). A failed write is kept and ends
// the writing. A BMP for a device or pipe, written in order only, gets its header and rows once
// the last has come.
class SmoothFileOutput {
 public:
  // `chunksAfterHeader`: complete PNG chunks after the header chunk (a tile's placement). A PNG
  // is compressed on `threads` threads (0: every processor the process may use). `alpha`: the
  // rows are RGBA, for a PNG only.
  SmoothFileOutput(AtomicFileWriter& file, PictureFormat format, int width, int height, int depth,
                   const std::string& chunksAfterHeader = "", int threads = 0, bool alpha = false);
  // The next rows, from the top.
  void Take(const SmoothPiece& piece);
  // After the last piece: the file in its place.
  IoResult Finish();

 private:
  IoResult Write(const std::vector<uint8_t>& bytes);

  AtomicFileWriter& file_;
  int width_, height_;
  IoResult written_;
  std::unique_ptr<PngStreamWriter> png_;
  std::vector<std::vector<uint8_t>> kept_;  // a BMP's rows for a device or pipe, from the top
};

}  // namespace vexalon
