// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/true_colour_image.h"

namespace vexalon {

// A true-colour PNG (8 or 16 bits a component) is made of bands of rows compressed each on its
// own, so that a picture can be encoded while it is made, bands side by side. How the rows fall
// into bands depends on the width and depth alone: every writer of the same picture writes the
// same bytes.
int TrueColourBandRows(int width, int depth);

struct PngBand {
  std::vector<uint8_t> Deflated;
  uint32_t Adler = 1;
  std::size_t RawBytes = 0;
  bool Last = false;
};

// `count` rows in the picture's byte order (TrueColourImage::TrueColourRowBytes each), one band;
// `last` for the band at the bottom of the picture. Throws std::runtime_error when zlib fails.
PngBand CompressTrueColourRows(const uint8_t* rows, int count, int width, int depth, bool last);

// The file piece by piece, in this order: Head(), BandChunk() of every band from the top,
// Tail().
class TrueColourPngStream {
 public:
  TrueColourPngStream(int width, int height, int depth);

  // The signature and the header chunk.
  std::string Head() const;
  // The band's image data chunk; the first band's carries the stream's header, the last band's
  // the checksum of the whole.
  std::string BandChunk(const PngBand& band);
  static std::string Tail();

 private:
  int width_, height_, depth_;
  bool first_ = true;
  unsigned long adler_ = 1;
};

// A chunk of that type ("IDAT") and data, with its length and CRC.
std::string PngChunk(const char type[5], const std::string& data);

// The whole picture as a PNG, its bands compressed on every core.
std::string EncodeTrueColourPng(const TrueColourImage& image);

}  // namespace vexalon
