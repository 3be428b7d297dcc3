// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "image/indexed_image.h"

namespace vexalon {

// A smooth picture averages N x N samples of the N-times indexed picture into each output
// pixel, in linear light: every sample's colour component c becomes its linear value L(c), their
// mean is turned back into a display value and rounded to 8 or 16 bits.
constexpr int kMinSupersample = 1;
constexpr int kMaxSupersample = 8;

// L(c) for c = 0..255: with s = c / 255, s / 12.92 where s <= 0.04045, else
// ((s + 0.055) / 1.055)^2.4, in double.
const std::array<double, 256>& LinearValues();

// The display value of a mean linear value M, E = 12.92 M where M <= 0.0031308, else
// 1.055 M^(1 / 2.4) - 0.055, as floor(E * 255 + 0.5) (floor(E * 65535 + 0.5)), clamped.
uint8_t EncodeLinear8(double mean);
uint16_t EncodeLinear16(double mean);

struct Rgb16 {
  uint16_t Red, Green, Blue;
};

inline bool operator==(Rgb16 a, Rgb16 b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

// The colouring of N x N samples by one palette. Output column x of a row is made from columns
// N x .. N x + N - 1 of the N sample rows: the linear values of their colours summed in
// row-major order (sample row by sample row, left to right), divided by N * N.
class SmoothColouring {
 public:
  // n from kMinSupersample to kMaxSupersample; throws std::invalid_argument otherwise.
  SmoothColouring(const ColorTable& table, int n);

  int Samples() const { return n_; }

  // One output pixel; sampleRows[j] is sample row j of the pixel's N, `column` the output column.
  Rgb Pixel8(const uint8_t* const* sampleRows, int column) const;
  Rgb16 Pixel16(const uint8_t* const* sampleRows, int column) const;

  // `width` output pixels from N sample rows of N * width indices each: red, green, blue per
  // pixel into rgb (3 * width values).
  void Row8(const uint8_t* const* sampleRows, int width, uint8_t* rgb) const;
  void Row16(const uint8_t* const* sampleRows, int width, uint16_t* rgb) const;

 private:
  struct Mean {
    double Red, Green, Blue;
  };
  Mean MeanOf(const uint8_t* const* sampleRows, int column) const;
  bool Uniform(const uint8_t* const* sampleRows, int column) const;

  int n_;
  // Per index, the linear values of its colour.
  std::array<Mean, 256> linear_{};
  // Per index, the output of a pixel whose samples are all of it (the same arithmetic, done
  // once): most of a picture is runs of one index.
  std::array<Rgb, 256> uniform8_{};
  std::array<Rgb16, 256> uniform16_{};
};

}  // namespace vexalon
