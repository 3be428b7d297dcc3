// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of smooth pictures against tests/reference/smooth_colour.py, which computes them
// in exact decimal arithmetic: the linear values, both branches of the display value and its
// clamps, pixels of 2 x 2 to 8 x 8 samples in 8 and 16 bits, and one sample per pixel giving
// the palette's own colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "image/smooth_colour.h"

namespace vexalon {
namespace {

// Entry k: red k, green 255 - k, blue 37 k mod 256, as the reference script's palette.
ColorTable TestPalette() {
  ColorTable table{};
  for (int k = 0; k < 256; ++k)
    table[std::size_t(k)] = {uint8_t(k), uint8_t(255 - k), uint8_t(37 * k % 256)};
  return table;
}

TEST(SmoothColourTest, LinearValuesAreTheFormulasDoubles) {
  const struct {
    int Component;
    double Value;
  } cases[] = {
      {0, 0x0.0p+0},
      {1, 0x1.3e45677c176f7p-12},
      {10, 0x1.8dd6c15b1d4b4p-9},
      {11, 0x1.b6a31b5259c99p-9},
      {12, 0x1.e1e31d70c99ddp-9},
      {55, 0x1.38f85fd21eacfp-5},
      {128, 0x1.ba1511e3e632dp-3},
      {200, 0x1.27b89f9ce8c4bp-1},
      {254, 0x1.fb71bbec33ab2p-1},
      {255, 0x1.0000000000000p+0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinearValues()[std::size_t(c.Component)], c.Value) << "component " << c.Component;
  }
}

// 0.0005 and 0.002 lie below the threshold, where the curve would give 0 and 6; the threshold
// itself is on the straight part, the next double above on the curve.
TEST(SmoothColourTest, DisplayValuesTakeBothBranchesAndClamp) {
  const struct {
    double Mean;
    int Eight, Sixteen;
  } cases[] = {
      {0x0.0p+0, 0, 0},
      {0x1.0624dd2f1a9fcp-11, 2, 423},
      {0x1.0624dd2f1a9fcp-9, 7, 1693},
      {0x1.9a5c37387b719p-9, 10, 2651},
      {0x1.9a5c37387b71ap-9, 10, 2651},
      {0x1.a36e2eb1c432dp-9, 11, 2708},
      {0x1.47ae147ae147bp-7, 25, 6544},
      {0x1.b645a1cac0831p-3, 127, 32765},
      {0x1.0000000000000p-1, 188, 48192},
      {0x1.fae147ae147aep-1, 254, 65246},
      {0x1.0000000000000p+0, 255, 65535},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeLinear8(c.Mean), c.Eight) << c.Mean;
    EXPECT_EQ(EncodeLinear16(c.Mean), c.Sixteen) << c.Mean;
  }
  EXPECT_EQ(EncodeLinear8(1.5), 255);
  EXPECT_EQ(EncodeLinear16(1.5), 65535);
  EXPECT_EQ(EncodeLinear8(-0.25), 0);
}

struct PixelCase {
  int N;
  std::vector<uint8_t> Samples;  // row-major
  Rgb Eight;
  Rgb16 Sixteen;
};

const std::vector<PixelCase>& PixelCases() {
  static const std::vector<PixelCase> cases = {
      {2, {0, 0, 0, 1}, {0, 255, 15}, {64, 65471, 3755}},
      {2, {0, 3, 0, 3}, {2, 254, 80}, {386, 65151, 20467}},
      {3, {200, 200, 200, 200, 200, 200, 200, 200, 200}, {200, 55, 232}, {51400, 14135, 59624}},
      {2, {0, 255, 255, 0}, {188, 188, 161}, {48192, 48192, 41260}},
      {2, {92, 62, 229, 171}, {157, 137, 164}, {40313, 35175, 42047}},
      {2, {122, 101, 250, 252}, {198, 105, 127}, {50839, 26873, 32584}},
      {3, {93, 245, 151, 234, 135, 100, 129, 60, 166}, {160, 126, 173}, {41160, 32401, 44582}},
      {3, {89, 120, 86, 121, 102, 187, 103, 252, 110}, {143, 136, 165}, {36715, 35077, 42528}},
      {4,
       {153, 135, 3, 175, 207, 112, 207, 177, 139, 138, 155, 58, 144, 244, 74, 253},
       {164, 128, 152},
       {42202, 32869, 39091}},
      {4,
       {82, 97, 105, 223, 67, 208, 245, 51, 103, 132, 173, 240, 45, 251, 75, 244},
       {169, 136, 132},
       {43401, 34890, 33923}},
      {5,
       {77,  250, 40,  127, 47, 180, 104, 201, 3,  68,  44,  244, 204,
        207, 92,  197, 213, 66, 138, 203, 184, 73, 171, 173, 154},
       {159, 140, 140},
       {40757, 36000, 35905}},
      {5,
       {64,  222, 9,   216, 74, 83,  218, 2,  234, 51,  4,   131, 216,
        206, 245, 241, 212, 77, 115, 88,  90, 188, 152, 253, 29},
       {165, 150, 151},
       {42440, 38578, 38791}},
      {7,
       {47,  180, 91,  77,  108, 134, 39,  83,  118, 66,  153, 54,  191, 33, 183, 168, 45,
        136, 177, 87,  203, 208, 209, 5,   139, 222, 23,  131, 205, 140, 45, 110, 145, 83,
        191, 69,  224, 45,  54,  167, 133, 238, 45,  112, 38,  239, 161, 83, 47},
       {140, 153, 152},
       {36020, 39327, 39038}},
      {7,
       {112, 186, 251, 194, 206, 157, 233, 10,  97,  104, 8,   42, 203, 186, 33, 6,   143,
        109, 126, 71,  160, 9,   66,  117, 228, 141, 8,   217, 85, 137, 212, 70, 255, 124,
        140, 243, 31,  179, 28,  232, 149, 146, 7,   97,  110, 11, 85,  152, 120},
       {148, 156, 147},
       {38033, 39974, 37769}},
      {8,
       {96,  210, 34,  90,  14,  232, 127, 235, 42,  249, 245, 106, 96,  227, 165, 134,
        221, 152, 68,  100, 193, 168, 134, 190, 109, 18,  32,  74,  200, 34,  46,  252,
        132, 178, 108, 244, 35,  36,  184, 77,  174, 171, 7,   220, 179, 102, 18,  147,
        107, 120, 93,  77,  176, 103, 10,  18,  64,  165, 76,  28,  123, 82,  173, 155},
       {146, 153, 161},
       {37510, 39435, 41487}},
      {8,
       {164, 164, 170, 132, 145, 182, 119, 241, 188, 213, 213, 186, 59,  140, 238, 78,
        105, 251, 184, 118, 239, 144, 97,  244, 75,  132, 157, 196, 176, 132, 251, 158,
        98,  150, 11,  199, 117, 201, 23,  55,  182, 28,  201, 216, 35,  213, 183, 246,
        176, 102, 218, 154, 200, 124, 40,  114, 35,  219, 174, 133, 216, 182, 160, 187},
       {169, 122, 141},
       {43462, 31371, 36211}},
  };
  return cases;
}

TEST(SmoothColourTest, PixelsAverageTheirSamplesInLinearLight) {
  const ColorTable palette = TestPalette();
  for (const PixelCase& c : PixelCases()) {
    const SmoothColouring colouring(palette, c.N);
    std::vector<const uint8_t*> rows;
    for (int j = 0; j < c.N; ++j) rows.push_back(c.Samples.data() + j * c.N);
    EXPECT_EQ(colouring.Pixel8(rows.data(), 0), c.Eight) << "N " << c.N;
    EXPECT_EQ(colouring.Pixel16(rows.data(), 0), c.Sixteen) << "N " << c.N;
  }
}

// Rows of the pixel cases of one N side by side: each output column takes its own N columns of
// every sample row.
TEST(SmoothColourTest, RowsTakeEachPixelsOwnSamples) {
  const ColorTable palette = TestPalette();
  for (int n = 2; n <= kMaxSupersample; ++n) {
    std::vector<const PixelCase*> pixels;
    for (const PixelCase& c : PixelCases()) {
      if (c.N == n) pixels.push_back(&c);
    }
    if (pixels.size() < 2) continue;
    const int width = int(pixels.size());
    std::vector<std::vector<uint8_t>> sampleRows(std::size_t(n),
                                                 std::vector<uint8_t>(std::size_t(n * width)));
    for (int x = 0; x < width; ++x) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i)
          sampleRows[std::size_t(j)][std::size_t(n * x + i)] =
              pixels[std::size_t(x)]->Samples[std::size_t(j * n + i)];
      }
    }
    std::vector<const uint8_t*> rows;
    for (const auto& row : sampleRows) rows.push_back(row.data());
    const SmoothColouring colouring(palette, n);
    std::vector<uint8_t> eight(std::size_t(3 * width));
    std::vector<uint16_t> sixteen(std::size_t(3 * width));
    colouring.Row8(rows.data(), width, eight.data());
    colouring.Row16(rows.data(), width, sixteen.data());
    for (int x = 0; x < width; ++x) {
      const PixelCase& c = *pixels[std::size_t(x)];
      const std::size_t at = std::size_t(3 * x);
      EXPECT_EQ((Rgb{eight[at], eight[at + 1], eight[at + 2]}), c.Eight)
          << "N " << n << " column " << x;
      EXPECT_EQ((Rgb16{sixteen[at], sixteen[at + 1], sixteen[at + 2]}), c.Sixteen)
          << "N " << n << " column " << x;
    }
  }
}

// One sample per pixel, or N x N samples of one index, give the palette's colour itself (its
// component c as c in 8 bits and 257 c in 16 bits), for every component value.
TEST(SmoothColourTest, UniformPixelsKeepThePaletteColours) {
  const ColorTable palette = TestPalette();
  for (int n = 1; n <= kMaxSupersample; ++n) {
    const SmoothColouring colouring(palette, n);
    std::vector<uint8_t> row(static_cast<std::size_t>(n));
    std::vector<const uint8_t*> rows(std::size_t(n), row.data());
    for (int k = 0; k < 256; ++k) {
      std::fill(row.begin(), row.end(), uint8_t(k));
      const Rgb colour = palette[std::size_t(k)];
      EXPECT_EQ(colouring.Pixel8(rows.data(), 0), colour) << "N " << n << " index " << k;
      EXPECT_EQ(colouring.Pixel16(rows.data(), 0),
                (Rgb16{uint16_t(257 * colour.Red), uint16_t(257 * colour.Green),
                       uint16_t(257 * colour.Blue)}))
          << "N " << n << " index " << k;
    }
  }
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(EncodeLinear8(LinearValues()[std::size_t(c)]), c);
    EXPECT_EQ(EncodeLinear16(LinearValues()[std::size_t(c)]), 257 * c);
  }
}

TEST(SmoothColourTest, SampleCountsOutsideOneToEightAreRefused) {
  EXPECT_THROW(SmoothColouring(TestPalette(), 0), std::invalid_argument);
  EXPECT_THROW(SmoothColouring(TestPalette(), 9), std::invalid_argument);
}

}  // namespace
}  // namespace vexalon
