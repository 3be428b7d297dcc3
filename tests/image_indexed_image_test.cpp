// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/color_settings.h"
#include "image/image_surface.h"
#include "image/indexed_image.h"

namespace vexalon {
namespace {

// The image as text, one character per pixel: '.' for 255, otherwise the index's last digit.
std::vector<std::string> Picture(const IndexedImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.Height(); ++y) {
    std::string row;
    for (int x = 0; x < image.Width(); ++x) {
      const int index = image.IndexAt(x, y);
      row += index == 255 ? '.' : static_cast<char>('0' + index % 10);
    }
    rows.push_back(row);
  }
  return rows;
}

ColorSettingsRecord Defaults() {
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  return settings;
}

TEST(ImageIndexedImage, RefusesSidesOutsideTheRange) {
  const int bad[][2] = {{0, 1},     {1, 0},     {-1, 5},           {5, -1},
                        {65536, 1}, {1, 65536}, {INT_MIN, INT_MAX}};
  for (const auto& size : bad) {
    EXPECT_THROW(IndexedImage(size[0], size[1]), std::invalid_argument)
        << size[0] << " x " << size[1];
    EXPECT_THROW(RecreateImage(size[0], size[1], Defaults()), std::invalid_argument);
  }
  IndexedImage tall(1, 65535);
  EXPECT_EQ(tall.Height(), 65535);
}

TEST(ImageIndexedImage, NewImageIsCleared) {
  IndexedImage image(3, 2);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"...", "..."}));
}

TEST(ImageIndexedImage, SetPixelIgnoresPointsOutside) {
  IndexedImage image(3, 2);
  image.SetPixel(0, 0, 1);
  image.SetPixel(2, 1, 2);
  const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}, {INT_MAX, 0}};
  for (const auto& p : outside) image.SetPixel(p[0], p[1], 9);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"1..", "..2"}));
}

TEST(ImageIndexedImage, FillBlockIsClipped) {
  struct Case {
    int left, top, right, bottom;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {1, 1, 3, 3, {"....", ".00.", ".00.", "...."}},    // inside, right/bottom exclusive
      {-2, -2, 2, 1, {"00..", "....", "....", "...."}},  // partly above and left
      {3, 2, 10, 10, {"....", "....", "...0", "...0"}},  // partly below and right
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"0000", "0000", "0000", "0000"}},
      {4, 0, 8, 4, {"....", "....", "....", "...."}},   // wholly to the right
      {0, -5, 4, 0, {"....", "....", "....", "...."}},  // wholly above
      {2, 2, 2, 4, {"....", "....", "....", "...."}},   // empty
      {3, 3, 1, 1, {"....", "....", "....", "...."}},   // reversed corners
  };
  for (const Case& c : cases) {
    IndexedImage image(4, 4);
    image.FillBlock(c.left, c.top, c.right, c.bottom, 0);
    EXPECT_EQ(Picture(image), c.picture)
        << c.left << ' ' << c.top << ' ' << c.right << ' ' << c.bottom;
  }
}

TEST(ImageIndexedImage, CopyBlockIsClipped) {
  struct Case {
    int left, top, width, height;
    std::vector<std::string> picture;
  };
  // The block's indices are 0, 1, 2, ... row after row.
  const Case cases[] = {
      {1, 1, 2, 2, {"....", ".01.", ".23.", "...."}},
      {-1, -1, 3, 2, {"45..", "....", "....", "...."}},  // partly above and left
      {3, 2, 3, 3, {"....", "....", "...0", "...3"}},    // partly below and right
      {-3, 0, 3, 4, {"....", "....", "....", "...."}},   // wholly to the left
      {0, 4, 4, 1, {"....", "....", "....", "...."}},    // wholly below
      {1, 1, 0, 3, {"....", "....", "....", "...."}},    // empty
      {INT_MAX - 1, 0, 2, 1, {"....", "....", "....", "...."}},
  };
  std::vector<uint8_t> indices(64);
  for (std::size_t n = 0; n < indices.size(); ++n) indices[n] = uint8_t(n);
  for (const Case& c : cases) {
    IndexedImage image(4, 4);
    image.CopyBlock(c.left, c.top, c.width, c.height, indices.data());
    EXPECT_EQ(Picture(image), c.picture)
        << c.left << ' ' << c.top << ' ' << c.width << ' ' << c.height;
  }
}

TEST(ImageIndexedImage, ClearResetsEveryPixel) {
  IndexedImage image(5, 3);
  image.FillBlock(0, 0, 5, 3, 4);
  image.Clear();
  EXPECT_EQ(Picture(image), (std::vector<std::string>{".....", ".....", "....."}));
}

TEST(ImageIndexedImage, ReadBackFindsTheFirstEqualEntry) {
  IndexedImage image(4, 1);
  BuildGradient(image, Defaults());
  image.SetPixel(0, 0, 0);
  image.SetPixel(1, 0, 2);  // entry 2 has the colour of entry 1
  image.SetPixel(2, 0, 130);
  EXPECT_EQ(image.ReadBack(0, 0), 0);
  EXPECT_EQ(image.ReadBack(1, 0), 1);
  EXPECT_EQ(image.ReadBack(2, 0), 130);
  EXPECT_EQ(image.ReadBack(3, 0), 255);  // cleared
  EXPECT_EQ(image.ReadBack(-1, 0), -1);
  EXPECT_EQ(image.ReadBack(4, 0), -1);

  // Shadow == Background: a cleared pixel counts as background.
  image.SetEntry(255, image.Entry(0));
  EXPECT_EQ(image.ReadBack(3, 0), 0);
  // Table changes are seen at once, in both directions.
  image.SetEntry(0, Rgb{1, 2, 3});
  EXPECT_EQ(image.ReadBack(3, 0), 255);
  EXPECT_EQ(image.ReadBack(0, 0), 0);
}

TEST(ImageIndexedImage, ReadBackAfterSetTable) {
  IndexedImage image(1, 1);
  ColorTable table;
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = Rgb{uint8_t(i % 3), 0, 0};
  image.SetTable(table);
  const int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {200, 2}, {254, 2}, {255, 0}};
  for (const auto& e : expected) {
    image.SetPixel(0, 0, static_cast<uint8_t>(e[0]));
    EXPECT_EQ(image.ReadBack(0, 0), e[1]) << "index " << e[0];
  }
}

TEST(ImageIndexedImage, AccessorsRefuseOutsideIndices) {
  IndexedImage image(2, 2);
  EXPECT_THROW(image.IndexAt(2, 0), std::out_of_range);
  EXPECT_THROW(image.IndexAt(0, -1), std::out_of_range);
  EXPECT_THROW(image.Row(2), std::out_of_range);
  EXPECT_THROW(image.Entry(256), std::out_of_range);
  EXPECT_THROW(image.SetEntry(-1, Rgb{}), std::out_of_range);
}

TEST(ImageIndexedImage, RowsCountFromTheTop) {
  IndexedImage image(3, 2);
  image.SetPixel(1, 0, 5);
  image.SetPixel(2, 1, 6);
  EXPECT_EQ(image.Row(0)[1], 5);
  EXPECT_EQ(image.Row(1)[2], 6);
  EXPECT_EQ(image.Row(1)[0], 255);
}

TEST(ImageIndexedImage, RecreateImageGivesAClearedGradientImage) {
  const ColorSettingsRecord settings = Defaults();
  std::unique_ptr<IndexedImage> image = RecreateImage(320, 200, settings);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 320);
  EXPECT_EQ(image->Height(), 200);
  EXPECT_EQ(image->Table(), GradientTable(settings));
  for (int y = 0; y < image->Height(); ++y) {
    for (int x = 0; x < image->Width(); ++x) ASSERT_EQ(image->IndexAt(x, y), 255) << x << ',' << y;
  }
  EXPECT_EQ(image->ReadBack(0, 0), 255);
}

TEST(ImageIndexedImage, SurfaceDrawsIntoTheImage) {
  IndexedImage image(4, 2);
  BuildGradient(image, Defaults());
  ImageSurface surface(image);
  RenderSurface& drawing = surface;
  drawing.SetPixel(0, 0, 0);
  drawing.FillBlock(2, 0, 6, 2, 3);
  drawing.SetPixel(9, 9, 1);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"0.33", "..33"}));
  EXPECT_EQ(drawing.ReadBack(0, 0), 0);
  EXPECT_EQ(drawing.ReadBack(1, 0), 255);
  EXPECT_EQ(drawing.ReadBack(4, 0), -1);
}

}  // namespace
}  // namespace vexalon
