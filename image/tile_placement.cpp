// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/tile_placement.h"

#include <charconv>
#include <cstring>

namespace vexalon {

namespace {

constexpr int kMaxSide = 65535;

std::string Hexadecimal(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int n = 15; n >= 0; --n, value >>= 4) text[std::size_t(n)] = kDigits[value & 15];
  return text;
}

}  // namespace

bool SamePlacement(const TilePlacement& a, const TilePlacement& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height &&
         a.PictureWidth == b.PictureWidth && a.PictureHeight == b.PictureHeight &&
         a.Supersample == b.Supersample && a.Depth == b.Depth && a.Lit == b.Lit &&
         a.Scene == b.Scene && a.Alpha == b.Alpha;
}

std::string TileText(const TilePlacement& p) {
  std::string text = "region " + std::to_string(p.Left) + "," + std::to_string(p.Top) + "," +
                     std::to_string(p.Width) + "," + std::to_string(p.Height) + " of " +
                     std::to_string(p.PictureWidth) + "x" + std::to_string(p.PictureHeight);
  if (p.Lit)
    return text + " lit " + std::to_string(p.Supersample) + " scene " + Hexadecimal(p.Scene);
  if (p.Supersample > 0) return text + " supersample " + std::to_string(p.Supersample);
  return text;
}

bool ParseTileText(const std::string& text, TilePlacement& placement) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto literal = [&](const char* expected) {
    const std::size_t length = std::strlen(expected);
    if (std::size_t(end - at) < length || std::memcmp(at, expected, length) != 0) return false;
    at += length;
    return true;
  };
  const auto number = [&](int& value) {
    const std::from_chars_result read = std::from_chars(at, end, value);
    if (read.ec != std::errc()) return false;
    at = read.ptr;
    return true;
  };
  const auto samples = [&](int& value) { return number(value) && value >= 1 && value <= 8; };
  TilePlacement p = placement;
  p.Supersample = 0;
  p.Lit = false;
  p.Scene = 0;
  if (!(literal("region ") && number(p.Left) && literal(",") && number(p.Top) && literal(",") &&
        number(p.Width) && literal(",") && number(p.Height) && literal(" of ") &&
        number(p.PictureWidth) && literal("x") && number(p.PictureHeight))) {
    return false;
  }
  if (at != end && literal(" lit ")) {
    p.Lit = true;
    if (!samples(p.Supersample) || !literal(" scene ") || end - at != 16) return false;
    const std::from_chars_result read = std::from_chars(at, end, p.Scene, 16);
    if (read.ec != std::errc()) return false;
    at = read.ptr;
  } else if (at != end && !(literal(" supersample ") && samples(p.Supersample))) {
    return false;
  }
  if (at != end) return false;
  if (TileText(p) != text) return false;
  placement = p;
  return true;
}

bool PlacementFits(const TilePlacement& p) {
  return p.Width >= 1 && p.Height >= 1 && p.Left >= 0 && p.Top >= 0 && p.PictureWidth <= kMaxSide &&
         p.PictureHeight <= kMaxSide && int64_t(p.Left) + p.Width <= p.PictureWidth &&
         int64_t(p.Top) + p.Height <= p.PictureHeight;
}

}  // namespace vexalon
