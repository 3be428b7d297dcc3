// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/indexed_image.h"

namespace vexalon {

// What a PNG holds: its size, its pixel format and what goes before the image data.
struct PngLayout {
  int Width = 0;
  int Height = 0;
  int BitDepth = 8;      // bits per sample: 8, or 16 for true colour
  int ColorType = 3;     // PNG's colour type: 3 palette, 2 true colour (RGB), 6 with alpha (RGBA)
  ColorTable Palette{};  // colour type 3 only
  std::string ChunksAfterHeader;  // complete chunks written right after the header chunk

  // Bytes of one row as AddRows takes it: indices, or RGB(A) samples (16-bit ones big-endian).
  std::size_t RowBytes() const;
};

// The 8-bit palette layout of the image.
PngLayout PaletteLayout(const IndexedImage& image);

// Writes a PNG as its rows arrive, so that a picture never needs to be held whole. The image
// data is compressed in bands side by side on `threads` threads (fewer where the system starts
// fewer); the bytes go to the sink in order, and a sink that returns false ends the writing.
class PngStreamWriter {
 public:
  using Sink = std::function<bool(const char* data, std::size_t size)>;

  PngStreamWriter(PngLayout layout, int threads, Sink sink);

  // Rows that AddRows takes at once without waiting for more: a multiple of a band.
  int BatchRows() const { return batchRows_; }

  // The next `count` rows from the top, RowBytes() each. False when the sink failed; throws
  // std::runtime_error when the compressor fails.
  bool AddRows(const uint8_t* rows, int count);

  // After the last row: the end of the file. False when the sink failed or rows are missing.
  bool Finish();

 private:
  bool Start();
  bool FlushBatch();
  bool WriteChunk(const char type[5], const uint8_t* data, std::size_t size);

  PngLayout layout_;
  int threads_;
  Sink sink_;
  std::size_t rowBytes_;  // with the filter byte
  int rowsPerBand_;
  int batchRows_;
  int rowsDone_ = 0;     // rows compressed and written
  int rowsPending_ = 0;  // rows in pending_
  bool started_ = false;
  bool failed_ = false;
  unsigned long adler_ = 1;
  std::vector<uint8_t> pending_;
};

// The whole file of that layout in memory, its rows from `rows(row)`: the first of rows that
// follow one another from `row` on, to the picture's end.
std::string EncodePng(const PngLayout& layout, int threads,
                      const std::function<const uint8_t*(int row)>& rows);

// The image as an 8-bit palette PNG: pixel values are the indices, the palette is the image's
// colour table. Returns the file's bytes. `threads` 0: every processor the process may use.
std::string EncodePalettePng(const IndexedImage& image, int threads = 0);

}  // namespace vexalon
