// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/tile_join.h"
#include "image/png_writer.h"
#include "image/tile_png.h"
#include "image/true_colour_png.h"

namespace vexalon {
namespace {

class TileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "vexalon_tile_XXXXXX";
    ASSERT_NE(::mkdtemp(&dir_[0]), nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

// A 3 x 2 image with indices 10 * row + column and a table unlike the default one.
IndexedImage SmallImage() {
  IndexedImage image(3, 2);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      image.SetPixel(column, row, uint8_t(10 * row + column));
  for (int n = 0; n < 256; ++n) image.SetEntry(n, {uint8_t(n), uint8_t(255 - n), uint8_t(n / 2)});
  return image;
}

TEST_F(TileFiles, TileRecordsItsPlaceAndThePicturesSize) {
  const IndexedImage image = SmallImage();
  const TilePlacement place{5, 7, 3, 2, 20, 10};
  EXPECT_EQ(TileText(place), "region 5,7,3,2 of 20x10");
  const std::string path = Write("t.png", AddTilePlacement(EncodePalettePng(image), place));

  TileHeader header;
  std::string error;
  ASSERT_TRUE(ReadTileHeader(path, header, error)) << error;
  EXPECT_EQ(header.Placement.Left, 5);
  EXPECT_EQ(header.Placement.Top, 7);
  EXPECT_EQ(header.Placement.Width, 3);
  EXPECT_EQ(header.Placement.Height, 2);
  EXPECT_EQ(header.Placement.PictureWidth, 20);
  EXPECT_EQ(header.Placement.PictureHeight, 10);
  EXPECT_EQ(header.Table, image.Table());

  IndexedImage picture(20, 10);
  ASSERT_TRUE(ReadTilePixels(path, header, picture, error)) << error;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 20; ++column) {
      const bool inside = column >= 5 && column < 8 && row >= 7 && row < 9;
      EXPECT_EQ(picture.IndexAt(column, row), inside ? 10 * (row - 7) + column - 5 : 255);
    }
  }
}

TEST_F(TileFiles, RefusesFilesThatAreNoTiles) {
  const IndexedImage image = SmallImage();
  const std::string png = EncodePalettePng(image);
  const std::string tile = AddTilePlacement(png, {0, 0, 3, 2, 3, 4});
  // The text chunk's length (after the signature, header and offset chunks) made 2 GB.
  std::string huge = tile;
  huge[8 + 25 + 21] = 0x7c;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain.png", png},                                          // a picture, no tile
      {"text.png", "[Vexalon_v1.1]\r\n"},                          // no PNG
      {"empty.png", ""},                                           //
      {"size.png", AddTilePlacement(png, {0, 0, 4, 2, 8, 8})},     // its size disagrees
      {"outside.png", AddTilePlacement(png, {6, 0, 3, 2, 8, 8})},  // beyond the picture
      {"header.png", tile.substr(0, 40)},                          // cut in its header
      {"length.png", huge},                                        // a chunk beyond the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TileHeader header;
    std::string error;
    EXPECT_FALSE(ReadTileHeader(Write(c.name, c.bytes), header, error));
    EXPECT_FALSE(error.empty());
  }
  TileHeader header;
  std::string error;
  EXPECT_FALSE(ReadTileHeader(dir_ + "/missing.png", header, error));
}

// A named pipe is refused at once (no writer would ever come); so are a text whose numbers do
// not fit an int and a directory.
TEST_F(TileFiles, RefusesPipesAndNumbersPastTheRange) {
  const std::string fifo = dir_ + "/fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TileHeader header;
  std::string error;
  EXPECT_FALSE(ReadTileHeader(fifo, header, error));
  EXPECT_NE(error.find("no regular file"), std::string::npos) << error;
  EXPECT_FALSE(ReadTileHeader(dir_, header, error));
  // A tile whose text is edited afterwards: its left edge 2^32 + 0 or a huge picture width.
  const std::string png = EncodePalettePng(SmallImage());
  for (const std::string& text : {std::string("region 4294967296,0,3,2 of 3x2"),
                                  std::string("region 0,0,3,2 of 99999999999999999999x2")}) {
    std::string edited = AddTilePlacement(png, {0, 0, 3, 2, 3, 2});
    const std::string old = TileText({0, 0, 3, 2, 3, 2});
    const std::size_t at = edited.find(old);
    ASSERT_NE(at, std::string::npos);
    // The chunk rebuilt with the new text: length, type, keyword, text, CRC.
    const std::size_t start = at - std::strlen(kTileKeyword) - 1 - 8;
    const std::string data = std::string(kTileKeyword) + '\0' + text;
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += char((data.size() >> shift) & 0xFF);
    const std::string typed = "tEXt" + data;
    chunk += typed;
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += char((crc >> shift) & 0xFF);
    edited = edited.substr(0, start) + chunk + edited.substr(at + old.size() + 4);
    EXPECT_FALSE(ReadTileHeader(Write("edited.png", edited), header, error)) << text;
    EXPECT_NE(error.find("text with its place"), std::string::npos) << error;
  }
}

TEST_F(TileFiles, DamagedPixelsAreAnError) {
  const std::string tile = AddTilePlacement(EncodePalettePng(SmallImage()), {0, 0, 3, 2, 3, 2});
  const std::string path = Write("t.png", tile);
  TileHeader header;
  std::string error;
  ASSERT_TRUE(ReadTileHeader(path, header, error)) << error;
  IndexedImage picture(3, 2);
  Write("t.png", tile.substr(0, tile.size() - 20));  // the end of its data lost
  EXPECT_FALSE(ReadTilePixels(path, header, picture, error));
  std::string flipped = tile;
  flipped[flipped.size() - 20] ^= 0x40;  // a bit of the data changed: its check sum fails
  Write("t.png", flipped);
  EXPECT_FALSE(ReadTilePixels(path, header, picture, error));
}

// A lit tile's text names N and its scene's key; the PNG's header gives the depth and alpha.
TEST_F(TileFiles, ALitTileRecordsItsSceneAndReadsBackItsRows) {
  TilePlacement place{5, 7, 3, 2, 20, 10};
  place.Supersample = 2;
  place.Lit = true;
  place.Scene = 0x0123456789abcdefull;
  EXPECT_EQ(TileText(place), "region 5,7,3,2 of 20x10 lit 2 scene 0123456789abcdef");
  for (const bool alpha : {false, true}) {
    for (const int depth : {8, 16}) {
      SCOPED_TRACE(std::to_string(depth) + (alpha ? " bits RGBA" : " bits RGB"));
      TrueColourImage image(3, 2, depth, alpha);
      for (int row = 0; row < 2; ++row)
        for (std::size_t k = 0; k < image.RowBytes(); ++k)
          image.Row(row)[k] = uint8_t(17 * k + 5 * row);
      PngLayout layout = TrueColourLayout(3, 2, depth, alpha);
      layout.ChunksAfterHeader = TilePlacementChunks(place);
      const std::string path =
          Write("lit.png", EncodePng(layout, 1, [&](int row) { return image.Row(row); }));
      TileHeader header;
      std::string error;
      ASSERT_TRUE(ReadTileHeader(path, header, error)) << error;
      EXPECT_TRUE(header.Placement.Lit);
      EXPECT_EQ(header.Placement.Supersample, 2);
      EXPECT_EQ(header.Placement.Scene, place.Scene);
      EXPECT_EQ(header.Placement.Depth, depth);
      EXPECT_EQ(header.Placement.Alpha, alpha);
      TileRowReader reader;
      ASSERT_TRUE(reader.Open(path, header, error)) << error;
      std::vector<uint8_t> row(image.RowBytes());
      for (int y = 0; y < 2; ++y) {
        ASSERT_TRUE(reader.ReadRow(row.data(), error)) << error;
        EXPECT_EQ(std::memcmp(row.data(), image.Row(y), row.size()), 0);
      }
      EXPECT_TRUE(reader.Finish(error)) << error;
      IndexedImage picture(20, 10);
      EXPECT_FALSE(ReadTilePixels(path, header, picture, error));
      EXPECT_NE(error.find("lit tile"), std::string::npos) << error;
    }
  }
  // Texts of no tile: no N, N out of range, a key of other than 16 digits, upper case, a
  // palette PNG with a lit text.
  for (const char* text :
       {"region 0,0,3,2 of 3x2 lit scene 0123456789abcdef",
        "region 0,0,3,2 of 3x2 lit 9 scene 0123456789abcdef",
        "region 0,0,3,2 of 3x2 lit 1 scene 0123456789abcde",
        "region 0,0,3,2 of 3x2 lit 1 scene 0123456789ABCDEF",
        "region 0,0,3,2 of 3x2 lit 1 scene 0123456789abcdef0", "region 0,0,3,2 of 3x2 lit 1",
        "region 0,0,3,2 of 3x2 supersample 2 lit 1 scene 0123456789abcdef"}) {
    TilePlacement parsed;
    EXPECT_FALSE(ParseTileText(text, parsed)) << text;
  }
  TilePlacement small{0, 0, 3, 2, 3, 2};
  small.Lit = true;
  small.Supersample = 1;
  TileHeader header;
  std::string error;
  EXPECT_FALSE(
      ReadTileHeader(Write("palette.png", AddTilePlacement(EncodePalettePng(SmallImage()), small)),
                     header, error));
  EXPECT_NE(error.find("RGB or RGBA"), std::string::npos) << error;
}

TEST(TileCover, TilesMustCoverThePictureOnce) {
  const auto Tile = [](int left, int top, int width, int height) {
    return TilePlacement{left, top, width, height, 10, 6};
  };
  const struct {
    const char* what;
    std::vector<TilePlacement> tiles;
    bool covers;
  } cases[] = {
      {"one tile", {Tile(0, 0, 10, 6)}, true},
      {"a 2 x 2 grid",
       {Tile(0, 0, 5, 3), Tile(5, 0, 5, 3), Tile(0, 3, 5, 3), Tile(5, 3, 5, 3)},
       true},
      {"uneven strips", {Tile(0, 0, 3, 6), Tile(3, 0, 7, 1), Tile(3, 1, 7, 5)}, true},
      {"a gap", {Tile(0, 0, 5, 6), Tile(6, 0, 4, 6)}, false},
      {"a column short", {Tile(0, 0, 9, 6)}, false},
      {"an overlap", {Tile(0, 0, 6, 6), Tile(5, 0, 5, 6)}, false},
      {"a tile twice", {Tile(0, 0, 10, 6), Tile(0, 0, 10, 6)}, false},
      // as many pixels as the picture, but one overlap and one gap
      {"overlap and gap", {Tile(0, 0, 5, 6), Tile(4, 0, 5, 6), Tile(9, 0, 1, 6)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (std::size_t n = 0; n < c.tiles.size(); ++n) names.push_back("t" + std::to_string(n));
    std::string error;
    EXPECT_EQ(TilesCoverPicture(c.tiles, names, error), c.covers) << error;
  }
}

}  // namespace
}  // namespace vexalon
