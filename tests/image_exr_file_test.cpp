// SPDX-License-Identifier: GPL-3.0-or-later
// OpenEXR files written as their rows come and read back band by band: the bytes of the file
// written at once, whatever the pieces and threads; a tile's windows; damaged files refused.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "image/exr_file.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

class ExrFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "vexalon_exr_XXXXXX";
    ASSERT_NE(::mkdtemp(&dir_[0]), nullptr);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

// Two channels of a width x height picture, values that tell each pixel apart, an infinity
// and a NaN among them.
std::vector<std::vector<float>> Planes(int width, int height) {
  std::vector<std::vector<float>> planes(2, std::vector<float>(std::size_t(width * height)));
  for (int n = 0; n < width * height; ++n) {
    planes[0][std::size_t(n)] = float(n) * 0.25f - 7.0f;
    planes[1][std::size_t(n)] = std::sin(float(n));
  }
  planes[0][3] = std::numeric_limits<float>::infinity();
  planes[1][5] = std::numeric_limits<float>::quiet_NaN();
  return planes;
}

std::string Streamed(const ExrLayout& layout, const std::vector<std::vector<float>>& planes,
                     int piece, int threads) {
  std::string bytes;
  ExrStreamWriter writer(layout, threads, [&](uint64_t offset, const char* data, std::size_t n) {
    if (offset + n > bytes.size()) bytes.resize(std::size_t(offset + n));
    std::memcpy(&bytes[std::size_t(offset)], data, n);
    return true;
  });
  for (int top = 0; top < layout.Height; top += piece) {
    const int rows = std::min(piece, layout.Height - top);
    const float* at[2] = {planes[0].data() + std::size_t(top * layout.Width),
                          planes[1].data() + std::size_t(top * layout.Width)};
    EXPECT_TRUE(writer.AddRows(at, rows));
  }
  EXPECT_TRUE(writer.Finish());
  return bytes;
}

TEST_F(ExrFiles, RowsInPiecesOnAnyThreadsAreTheFileWrittenAtOnce) {
  const int width = 37, height = 70;
  const auto planes = Planes(width, height);
  const std::string whole =
      EncodeExr(width, height, {{"Z", planes[0].data()}, {"A", planes[1].data()}});
  ExrLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Channels = {"Z", "A"};
  for (const int piece : {1, 7, 16, 70})
    for (const int threads : {1, 4}) EXPECT_EQ(Streamed(layout, planes, piece, threads), whole);
}

TEST_F(ExrFiles, ATileKeepsItsWindowsAndTextAndReadsBackInBands) {
  const int width = 23, height = 19;
  const auto planes = Planes(width, height);
  ExrLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Left = 40;
  layout.Top = 11;
  layout.PictureWidth = 80;
  layout.PictureHeight = 30;
  layout.Channels = {"Z", "A"};
  layout.Texts = {{"Vexalon tile", "some text"}};
  const std::string path = Write("tile.exr", Streamed(layout, planes, 5, 2));
  EXPECT_TRUE(LooksLikeExr(path));

  ExrRowReader reader;
  ExrFileHeader header;
  std::string error;
  ASSERT_TRUE(reader.Open(path, header, error)) << error;
  EXPECT_TRUE(header.AllFloat);
  EXPECT_TRUE(header.ScanLines);
  const ExrLayout& read = header.Layout;
  EXPECT_EQ(read.Width, width);
  EXPECT_EQ(read.Height, height);
  EXPECT_EQ(read.Left, 40);
  EXPECT_EQ(read.Top, 11);
  EXPECT_EQ(read.PictureWidth, 80);
  EXPECT_EQ(read.PictureHeight, 30);
  EXPECT_EQ(read.Channels, (std::vector<std::string>{"A", "Z"}));  // the library's order
  bool text = false;
  for (const auto& t : read.Texts)
    text = text || (t.first == "Vexalon tile" && t.second == "some text");
  EXPECT_TRUE(text);
  // Rows 6 to 12, in bits; then rows beyond the end are refused.
  std::vector<float> z(std::size_t(width * 7)), a(std::size_t(width * 7));
  float* into[2] = {z.data(), a.data()};
  ASSERT_TRUE(reader.ReadRows(6, 7, {"Z", "A"}, into, error)) << error;
  EXPECT_EQ(std::memcmp(z.data(), planes[0].data() + 6 * width, z.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a.data(), planes[1].data() + 6 * width, a.size() * sizeof(float)), 0);
  EXPECT_FALSE(reader.ReadRows(15, 5, {"Z", "A"}, into, error));
}

TEST_F(ExrFiles, LayoutsOfNoSuchFileAreRefused) {
  ExrLayout base;
  base.Width = 4;
  base.Height = 3;
  base.Channels = {"R"};
  const auto refuses = [](const ExrLayout& layout) {
    try {
      ExrStreamWriter writer(layout, 1, [](uint64_t, const char*, std::size_t) { return true; });
    } catch (const std::invalid_argument&) {
      return true;
    }
    return false;
  };
  ExrLayout l = base;
  EXPECT_FALSE(refuses(l));
  l.Width = 0;
  EXPECT_TRUE(refuses(l));
  l = base;
  l.Channels = {"R", "R"};
  EXPECT_TRUE(refuses(l));
  l = base;
  l.Channels.clear();
  EXPECT_TRUE(refuses(l));
  l = base;
  l.PictureWidth = 5;
  l.PictureHeight = 3;
  l.Left = 2;  // 2 + 4 > 5
  EXPECT_TRUE(refuses(l));
}

// Damaged files are refused with a message naming them: when they are opened, a header that is
// damaged or claims more than the file holds (a length of 2 GB, a window past 65535 pixels);
// when their rows are read, rows that are cut or damaged, also after the file was opened.
TEST_F(ExrFiles, DamagedFilesAreRefusedWithAMessage) {
  const auto planes = Planes(16, 40);
  const std::string good = EncodeExr(16, 40, {{"Z", planes[0].data()}});
  std::string flipped = good;
  flipped[good.size() - 30] = char(flipped[good.size() - 30] ^ 0x5a);  // in the last row block
  // The first attribute's length (after the magic, the version, "channels\0chlist\0") made 2 GB.
  std::string huge = good;
  huge[8 + 16 + 3] = 0x7f;
  // The data window's right edge (its attribute's value after "dataWindow\0box2i\0" and the
  // length) moved past 65535.
  std::string wide = good;
  const std::size_t window = wide.find("dataWindow") + 11 + 6 + 4 + 8;
  wide.replace(window, 4, std::string("\x00\x00\x01\x00", 4));
  const struct {
    const char* name;
    std::string bytes;
    bool opens;  // the header is sound; the rows are not
  } cases[] = {
      {"empty.exr", "", false},
      {"png.exr", "\x89PNG\r\n\x1a\n and more", false},
      {"header.exr", good.substr(0, 40), false},
      {"huge.exr", huge, false},
      {"wide.exr", wide, false},
      {"cut.exr", good.substr(0, good.size() / 2), true},
      {"flipped.exr", flipped, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExrRowReader reader;
    ExrFileHeader header;
    std::string error;
    const bool opened = reader.Open(Write(c.name, c.bytes), header, error);
    EXPECT_EQ(opened, c.opens) << error;
    if (opened) {
      std::vector<float> z(16 * 40);
      float* into[1] = {z.data()};
      EXPECT_FALSE(reader.ReadRows(0, 40, {"Z"}, into, error));
    }
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
  }
  ExrRowReader reader;
  ExrFileHeader header;
  std::string error;
  const std::string path = Write("later.exr", good);
  ASSERT_TRUE(reader.Open(path, header, error)) << error;
  fs::resize_file(path, good.size() / 2);
  std::vector<float> z(16 * 40);
  float* into[1] = {z.data()};
  EXPECT_FALSE(reader.ReadRows(0, 40, {"Z"}, into, error));
  EXPECT_NE(error.find("later.exr"), std::string::npos) << error;

  EXPECT_FALSE(reader.Open(dir_, header, error));  // a folder
  EXPECT_FALSE(LooksLikeExr(dir_ + "/missing.exr"));
}

}  // namespace
}  // namespace vexalon
