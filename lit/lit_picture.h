// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace vexalon {

// A rectangle of the whole picture in pixels, rows counted from the top.
struct LitRegion {
  int Left, Top, Width, Height;
};

// The passes of a lit picture (or of a region of one), one plane of 32-bit floats each, rows
// from the top. Red, Green, Blue: linear light, the mean of a pixel's samples. Alpha: the
// fraction of its samples that hit. Depth: the view-space z of the nearest hit, +infinity
// where none did. The others are the mean over the samples that hit, 0 where none did:
// NormalX/Y/Z the view-space unit normal on the viewer's side (the mean made unit again),
// Shadow 1 lit .. 0 in full shadow, Occlusion 1 open .. 0 closed in.
struct LitPicture {
  enum Pass { Red, Green, Blue, Alpha, Depth, NormalX, NormalY, NormalZ, Shadow, Occlusion };
  static constexpr int kPasses = 10;

  LitRegion Region{0, 0, 0, 0};
  std::vector<float> Planes[kPasses];

  LitPicture() = default;
  explicit LitPicture(LitRegion region);

  std::size_t Offset(int column, int row) const {
    return std::size_t(row) * std::size_t(Region.Width) + std::size_t(column);
  }
  // Column and row within the region.
  float At(Pass pass, int column, int row) const { return Planes[pass][Offset(column, row)]; }
};

}  // namespace vexalon
