// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "image/palette_file.h"

namespace vexalon {
namespace {

ColorTable DefaultGradient() {
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  return GradientTable(settings);
}

// A table that tells every entry and component apart.
ColorTable Varied() {
  ColorTable table;
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  }
  return table;
}

ColorTable Filled(Rgb colour) {
  ColorTable table;
  table.fill(colour);
  return table;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string FractintLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += std::to_string(i) + ' ' + std::to_string(i + 1) + ' ' + std::to_string(i + 2) + "\r\n";
  }
  return text;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "vexalon_palette_XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

TEST(ImagePaletteFile, JascIsChosenByTheLastThreeCharacters) {
  const std::pair<const char*, bool> cases[] = {
      {"/tmp/a.PAL", true},   {"/tmp/a.pal", true},
      {"a.Pal", true},        {"/tmp/mypalettePAL", true},
      {"PAL", true},          {"/tmp/a.PA", false},
      {"/tmp/a.MAP", false},  {"/tmp/a.PAL.MAP", false},
      {"AL", false},          {"", false},
      {"/tmp/a.PAL ", false}, {"/tmp/PAL/a.map", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJascPalettePath(c.first), c.second) << c.first;
}

TEST(ImagePaletteFile, FormatOfTheDefaultGradient) {
  const ColorTable table = DefaultGradient();
  const std::vector<std::string> map = Lines(FormatPalette(table, false));
  ASSERT_EQ(map.size(), 256u);
  EXPECT_EQ(map[0], "255 255 255");
  EXPECT_EQ(map[1], "50 80 70");
  EXPECT_EQ(map[2], "50 80 70");
  EXPECT_EQ(map[64], "38 80 94");
  EXPECT_EQ(map[254], "197 188 252");
  EXPECT_EQ(map[255], "25 25 25");

  std::vector<std::string> pal = Lines(FormatPalette(table, true));
  ASSERT_EQ(pal.size(), 259u);
  EXPECT_EQ(std::vector<std::string>(pal.begin(), pal.begin() + 3),
            (std::vector<std::string>{"JASC-PAL", "0100", "256"}));
  EXPECT_EQ(std::vector<std::string>(pal.begin() + 3, pal.end()), map);
}

TEST(ImagePaletteFile, NumbersHaveNoPaddingOrLeadingZeros) {
  ColorTable table = Filled(Rgb{0, 0, 0});
  table[1] = Rgb{7, 10, 100};
  const std::vector<std::string> lines = Lines(FormatPalette(table, false));
  EXPECT_EQ(lines[0], "0 0 0");
  EXPECT_EQ(lines[1], "7 10 100");
}

TEST(ImagePaletteFile, ReaderCases) {
  const Rgb kept{7, 7, 7};
  struct Case {
    const char* name;
    std::string text;
    bool jasc;
    std::vector<std::pair<int, Rgb>> changed;  // every other entry keeps `kept`
  };
  std::vector<std::pair<int, Rgb>> first16, tenLines, jascAsMap, all256;
  for (int i = 0; i < 16; ++i)
    first16.push_back({i, Rgb{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}});
  for (int i = 0; i < 10; ++i)
    tenLines.push_back({i, Rgb{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}});
  // "JASC-PAL" has no number (0 0 0 at first), "0100" sets red only, "256" wraps red to 0.
  jascAsMap = {{0, {0, 0, 0}}, {1, {100, 0, 0}}, {2, {0, 0, 0}}};
  for (int i = 0; i < 253; ++i) {
    jascAsMap.push_back({i + 3, Rgb{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}});
  }
  for (int i = 0; i < 256; ++i)
    all256.push_back({i, Rgb{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)}});

  const std::string spaces127(127, ' ');
  const Case cases[] = {
      {"empty file", "", false, {}},
      {"ten lines", FractintLines(0, 10), false, tenLines},
      {"LF only", "1 2 3\n4 5 6\n", false, {{0, {1, 2, 3}}, {1, {4, 5, 6}}}},
      {"last line without line end", "1 2 3\r\n4 5 6", false, {{0, {1, 2, 3}}, {1, {4, 5, 6}}}},
      {"empty fifth line",
       "1 1 1\r\n2 2 2\r\n3 3 3\r\n4 4 4\r\n\r\n6 6 6\r\n",
       false,
       {{0, {1, 1, 1}}, {1, {2, 2, 2}}, {2, {3, 3, 3}}, {3, {4, 4, 4}}, {5, {6, 6, 6}}}},
      {"blue carried over", "1 2 3\r\n12 34\r\n", false, {{0, {1, 2, 3}}, {1, {12, 34, 3}}}},
      {"first line short", "5\r\n", false, {{0, {5, 0, 0}}}},
      {"low 8 bits", "300 -1 256\r\n", false, {{0, {44, 255, 0}}}},
      {"beyond int", "99999999999 -99999999999 4294967303\r\n", false, {{0, {255, 1, 7}}}},
      {"signs", "+5 -0 +-1\r\n", false, {{0, {5, 0, 0}}}},
      {"no blanks between signed numbers", "1-2+3\r\n", false, {{0, {1, 254, 3}}}},
      {"colour name behind",
       "0 0 0 black\r\n10 20 30 DarkRed\r\n",
       false,
       {{0, {0, 0, 0}}, {1, {10, 20, 30}}}},
      {"comma stops the scan", "9 9 9\r\n1,2,3\r\n", false, {{0, {9, 9, 9}}, {1, {1, 9, 9}}}},
      {"blank or wordy line takes the carried values",
       "1 2 3\r\n   \r\nabc\r\n",
       false,
       {{0, {1, 2, 3}}, {1, {1, 2, 3}}, {2, {1, 2, 3}}}},
      {"JASC with count 16", "JASC-PAL\r\n0100\r\n16\r\n" + FractintLines(0, 16), true, first16},
      {"JASC header not examined", "x\r\n\r\n1 1 1\r\n" + FractintLines(0, 16), true, first16},
      {"JASC content as a map", "JASC-PAL\r\n0100\r\n256\r\n" + FractintLines(0, 256), false,
       jascAsMap},
      {"lines after entry 255 unread", FractintLines(0, 256) + "99 99 99\r\n", false, all256},
      {"over-long line: 127 characters scanned, rest skipped",
       spaces127 + "42 43 44\r\n1 1 1\r\n",
       false,
       {{0, {0, 0, 0}}, {1, {1, 1, 1}}}},
      {"over-long line cut inside a number",
       std::string(124, ' ') + "123456 7 8\r\n",
       false,
       {{0, {123, 0, 0}}}},
      {"127 characters fit", std::string(120, ' ') + "1 2 345\r\n", false, {{0, {1, 2, 89}}}},
      {"NUL ends the line's text",
       std::string("\0 5 5 5\r\n4 5\0 6\r\n", 17),
       false,
       {{1, {4, 5, 0}}}},
      {"binary bytes",
       "\xff\xfe\x80 1 2 3\r\n\x01\x02\r\n",
       false,
       {{0, {0, 0, 0}}, {1, {0, 0, 0}}}},
      {"lone CR is white space", "1 2 3\r4 5 6\r\n", false, {{0, {1, 2, 3}}}},
      {"CR CR LF", "1 2\r\r\n", false, {{0, {1, 2, 0}}}},
      {"Ctrl-Z ends the text", "1 1 1\r\n\x1a\r\n2 2 2\r\n", false, {{0, {1, 1, 1}}}},
  };
  for (const Case& c : cases) {
    ColorTable expected = Filled(kept);
    for (const auto& change : c.changed)
      expected[static_cast<std::size_t>(change.first)] = change.second;
    ColorTable table = Filled(kept);
    ReadPalette(c.text, c.jasc, table);
    for (int i = 0; i < 256; ++i) {
      const Rgb& got = table[static_cast<std::size_t>(i)];
      const Rgb& want = expected[static_cast<std::size_t>(i)];
      EXPECT_EQ(got, want) << c.name << ": entry " << i << " is " << int(got.Red) << ' '
                           << int(got.Green) << ' ' << int(got.Blue) << ", expected "
                           << int(want.Red) << ' ' << int(want.Green) << ' ' << int(want.Blue);
    }
  }
}

TEST(ImagePaletteFile, SaveWritesTheLayoutOfTheName) {
  TempDir dir;
  const ColorTable table = DefaultGradient();
  const std::pair<const char*, bool> files[] = {
      {"a.MAP", false}, {"a.PAL", true}, {"a.pal", true}, {"aPAL", true}, {"a.PA", false}};
  for (const auto& f : files) {
    const std::string path = dir.File(f.first);
    ASSERT_TRUE(SavePaletteFile(path, table)) << path;
    EXPECT_EQ(ReadBytes(path), FormatPalette(table, f.second)) << path;
  }
}

TEST(ImagePaletteFile, SaveAndLoadRoundTrip) {
  TempDir dir;
  for (const char* name : {"round.MAP", "round.PAL"}) {
    const std::string path = dir.File(name);
    ASSERT_TRUE(SavePaletteFile(path, Varied()));
    ColorTable table = Filled(Rgb{1, 1, 1});
    const IoResult result = LoadPaletteFile(path, table);
    ASSERT_TRUE(result) << result.Message;
    EXPECT_EQ(table, Varied()) << name;
  }
}

TEST(ImagePaletteFile, LoadChoosesTheLayoutByName) {
  TempDir dir;
  const std::string jascText = "JASC-PAL\r\n0100\r\n16\r\n" + FractintLines(10, 16);
  struct Case {
    const char* name;
    Rgb entry0;
  };
  const Case cases[] = {
      {"lower.pal", {10, 11, 12}},  // JASC
      {"nodotPAL", {10, 11, 12}},   // JASC
      {"short.PA", {0, 0, 0}},      // map: "JASC-PAL" has no numbers
      {"named.MAP", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    WriteBytes(path, jascText);
    ColorTable table = Filled(Rgb{7, 7, 7});
    ASSERT_TRUE(LoadPaletteFile(path, table)) << path;
    EXPECT_EQ(table[0], c.entry0) << c.name;
  }
}

TEST(ImagePaletteFile, LoadFailuresLeaveTheTable) {
  TempDir dir;
  const std::pair<std::string, int> cases[] = {
      {dir.File("missing.MAP"), ENOENT}, {dir.File(""), EISDIR},  // the directory itself
  };
  for (const auto& c : cases) {
    ColorTable table = Varied();
    const IoResult result = LoadPaletteFile(c.first, table);
    EXPECT_FALSE(result) << c.first;
    EXPECT_EQ(result.ErrorNumber, c.second) << c.first;
    EXPECT_NE(result.Message.find(c.first), std::string::npos) << result.Message;
    EXPECT_EQ(table, Varied()) << c.first;
  }
}

TEST(ImagePaletteFile, SaveFailureIsReported) {
  TempDir dir;
  const IoResult result = SavePaletteFile(dir.File("no/such/dir/a.MAP"), Varied());
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, ENOENT);
}

TEST(ImagePaletteFile, HugeFileIsReadOnlyAsFarAsNeeded) {
  TempDir dir;
  const std::string path = dir.File("huge.MAP");
  WriteBytes(path, FractintLines(0, 256));
  // A sparse tail of NUL bytes up to 1 GiB: the reader must stop after entry 255.
  ASSERT_EQ(::truncate(path.c_str(), 1L << 30), 0);
  ColorTable table = Filled(Rgb{7, 7, 7});
  ASSERT_TRUE(LoadPaletteFile(path, table));
  EXPECT_EQ(table[0], (Rgb{0, 1, 2}));
  EXPECT_EQ(table[255], (Rgb{255, 0, 1}));
}

}  // namespace
}  // namespace vexalon

namespace vexalon {
namespace {

// A device that never ends a line is read only up to a bound: the load ends.
TEST(PaletteFileBoundTest, EndlessInputEnds) {
  ColorTable table{};
  table[0] = {1, 2, 3};
  const ColorTable before = table;
  ASSERT_TRUE(LoadPaletteFile("/dev/zero", table));
  EXPECT_EQ(table, before);
}

}  // namespace
}  // namespace vexalon
