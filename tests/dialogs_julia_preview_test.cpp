// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "dialogs/julia_preview.h"
#include "dialogs/mandelbrot_map.h"

namespace vexalon {
namespace {

struct Box {
  int Left = 1000, Top = 1000, Right = -1, Bottom = -1;
};

// The smallest box around the black pixels inside the frame.
Box BlackInterior(const TwoColorBitmap& bitmap) {
  Box box;
  for (int v = 1; v < bitmap.Height - 1; ++v) {
    for (int u = 1; u < bitmap.Width - 1; ++u) {
      if (bitmap.At(u, v) != kBlackIndex) continue;
      box.Left = std::min(box.Left, u);
      box.Right = std::max(box.Right, u);
      box.Top = std::min(box.Top, v);
      box.Bottom = std::max(box.Bottom, v);
    }
  }
  return box;
}

bool FrameIs(const TwoColorBitmap& bitmap, uint8_t index) {
  for (int u = 0; u < bitmap.Width; ++u) {
    if (bitmap.At(u, 0) != index || bitmap.At(u, bitmap.Height - 1) != index) return false;
  }
  for (int v = 0; v < bitmap.Height; ++v) {
    if (bitmap.At(0, v) != index || bitmap.At(bitmap.Width - 1, v) != index) return false;
  }
  return true;
}

TEST(JuliaPreviewTest, FreshPreviewIsWhiteInsideABlackFrame) {
  const TwoColorBitmap preview = FramedWhiteBitmap();
  ASSERT_EQ(preview.Width, 100);
  ASSERT_EQ(preview.Height, 100);
  EXPECT_TRUE(FrameIs(preview, kBlackIndex));
  EXPECT_EQ(BlackInterior(preview).Right, -1);
}

// For w = 0 the inside is the disc |z| < 2^(1/64) (about 1.011) around the
// origin, which lies 62.5 % of the way across.
TEST(JuliaPreviewTest, InsideOfTheOriginIsTheDiscOfRadiusJustAboveOne) {
  TwoColorBitmap preview = FramedWhiteBitmap();
  RenderJuliaPreview(preview, 0.0, 0.0);
  const Box box = BlackInterior(preview);
  EXPECT_EQ(box.Left, 38);
  EXPECT_EQ(box.Right, 87);
  EXPECT_EQ(box.Top, 17);
  EXPECT_EQ(box.Bottom, 83);
  EXPECT_EQ(preview.At(62, 50), kBlackIndex);
  EXPECT_EQ(preview.At(88, 50), kWhiteIndex);
  // 0.94 + 0.36i has |z| = 1.0066: its seventh iterate escapes, the first six do
  // not, and only those six decide.
  EXPECT_EQ(preview.At(86, 38), kBlackIndex);
}

TEST(JuliaPreviewTest, LeavesTheFrameAloneAndRepaintsTheWholeInterior) {
  TwoColorBitmap preview = FramedWhiteBitmap();
  for (int u = 0; u < 100; ++u) {
    preview.Set(u, 0, 7);
    preview.Set(u, 99, 7);
    preview.Set(0, u, 7);
    preview.Set(99, u, 7);
  }
  RenderJuliaPreview(preview, 0.0, 0.0);  // a large black disc
  RenderJuliaPreview(preview, 5.0, 5.0);  // nothing inside: every interior pixel white again
  EXPECT_TRUE(FrameIs(preview, 7));
  EXPECT_EQ(BlackInterior(preview).Right, -1);
}

TEST(MandelbrotMapTest, IsFramedAndShowsTheSetWhereAClickPicksIt) {
  const TwoColorBitmap& map = TheMandelbrotMap();
  ASSERT_EQ(map.Width, 100);
  ASSERT_EQ(map.Height, 100);
  EXPECT_TRUE(FrameIs(map, kBlackIndex));
  // Pixel (u, v) is the point (4u - 250) / 100 + (150 - 3v) / 100 i.
  struct Point {
    int U, V;
    uint8_t Expected;
    const char* What;
  };
  const Point points[] = {
      {62, 50, kBlackIndex, "-0.02: next to the origin"},
      {63, 50, kBlackIndex, "0.02"},
      {68, 50, kBlackIndex, "0.22: inside the cusp at 0.25"},
      {69, 50, kWhiteIndex, "0.26: beyond the cusp"},
      {87, 50, kWhiteIndex, "0.98"},
      {88, 50, kWhiteIndex, "1.02: near 1.0"},
      {13, 50, kBlackIndex, "-1.98: the antenna reaches to -2"},
      {12, 50, kWhiteIndex, "-2.02"},
      {37, 50, kBlackIndex, "-1.02: the disc around -1"},
      {62, 17, kWhiteIndex, "-0.02 + 0.99i: above the set"},
  };
  for (const Point& p : points) EXPECT_EQ(map.At(p.U, p.V), p.Expected) << p.What;
}

TEST(MandelbrotMapTest, IsSymmetricAboutTheRealAxis) {
  const TwoColorBitmap& map = TheMandelbrotMap();
  // Row 50 is the real axis; rows 1 and 99 mirror each other, but 99 is frame.
  for (int v = 2; v < 50; ++v) {
    for (int u = 1; u < 99; ++u) {
      ASSERT_EQ(map.At(u, v), map.At(u, 100 - v)) << u << ", " << v;
    }
  }
  const Box box = BlackInterior(map);
  EXPECT_EQ(box.Top, 100 - box.Bottom);
  EXPECT_EQ(box.Left, 13);
  EXPECT_GT(box.Top, 5);  // the set ends short of 1.5i
}

}  // namespace
}  // namespace vexalon
