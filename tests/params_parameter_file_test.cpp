// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "params/ini_profile.h"
#include "params/parameter_file.h"
#include "tests/permission_bits.h"

namespace vexalon {
namespace {

const char DefaultFile[] =
    "[Vexalon_v1.1]\r\n"
    "MinX=-1.330000\r\n"
    "MinY=-1.000000\r\n"
    "MinZ=-1.700000\r\n"
    "MaxX=1.330000\r\n"
    "MaxY=1.000000\r\n"
    "MaxZ=1.700000\r\n"
    "LightX=-1.000000\r\n"
    "LightY=1.000000\r\n"
    "LightZ=-3.000000\r\n"
    "RotateX=0.000000\r\n"
    "RotateY=0.000000\r\n"
    "RotateZ=0.000000\r\n"
    "i=-0.456426\r\n"
    "j=0.510553\r\n"
    "k=0.122400\r\n"
    "l=-0.092400\r\n"
    "MaxIterations=20\r\n"
    "4th-Dimension=0.000000\r\n"
    "Step=200\r\n"
    "FineStep=20\r\n"
    "HorizontalResolution=1\r\n"
    "VerticalResolution=1\r\n";

ParameterRecord Defaults() {
  ParameterRecord record;
  SetDefaultParameters(record);
  return record;
}

// A record unlike the defaults in every field, to show which fields a read set.
ParameterRecord Scrambled() {
  ParameterRecord record;
  record.MinX = record.MinY = record.MinZ = 7.0f;
  record.MaxX = record.MaxY = record.MaxZ = 7.0f;
  record.LightX = record.LightY = record.LightZ = 7.0f;
  record.RotateX = record.RotateY = record.RotateZ = 7.0f;
  record.i = record.j = record.k = record.l = record.FourthDimension = 7.0f;
  record.MaxIterations = record.Step = record.FineStep = 7;
  record.HorizontalResolution = record.VerticalResolution = 7;
  return record;
}

// The default file with one key's value text replaced.
std::string DefaultFileWith(const char* key, const std::string& value) {
  return WriteProfileString(DefaultFile, ParameterSection, key, value);
}

ParameterRecord Read(const std::string& text, ParameterRecord record = Scrambled()) {
  ReadParameters(text, record);
  return record;
}

TEST(ParamsParameterFileTest, DefaultsWriteTheKnownFileAndReadBack) {
  const std::string text = WriteParameters("", Defaults());
  EXPECT_EQ(text, DefaultFile);
  EXPECT_TRUE(SameParameters(Read(text), Defaults()));
}

TEST(ParamsParameterFileTest, MissingKeysGiveTheDefaults) {
  for (const char* text : {"", "\r\n", "[Vexalon_v1.1]\r\n", "[Other]\r\nMinX=5\r\nStep=9\r\n",
                           "MinX=5\r\n[Vexalon_v1.1]\r\n"}) {
    EXPECT_TRUE(SameParameters(Read(text), Defaults())) << text;
  }
}

TEST(ParamsParameterFileTest, TextWithoutNumberKeepsThePreviousValue) {
  ParameterRecord before = Scrambled();
  before.Step = 77;
  before.MinY = 3.5f;
  std::string text = DefaultFileWith("Step", "abc");
  text = WriteProfileString(text, ParameterSection, "MinY", "");
  ParameterRecord expected = Defaults();
  expected.Step = 77;
  expected.MinY = 3.5f;
  EXPECT_TRUE(SameParameters(Read(text, before), expected));
}

TEST(ParamsParameterFileTest, FloatTextsConvertAsScanf) {
  EXPECT_EQ(Read(DefaultFileWith("MinX", "12abc")).MinX, 12.0f);
  EXPECT_EQ(Read("[Vexalon_v1.1]\r\nMinX= 1.5\r\n").MinX, 1.5f);
  EXPECT_EQ(Read("[Vexalon_v1.1]\r\n4th-Dimension=-0.25\r\n").FourthDimension, -0.25f);
}

TEST(ParamsParameterFileTest, CountersTakeTheLowBitsAndZeroStepsBecomeOne) {
  const struct {
    const char* Key;
    const char* Text;
    unsigned Expected;
  } cases[] = {
      {"HorizontalResolution", "300", 44},
      {"HorizontalResolution", "255", 255},
      {"HorizontalResolution", "256", 1},  // low 8 bits are 0
      {"HorizontalResolution", "0", 1},
      {"HorizontalResolution", "-1", 255},
      {"VerticalResolution", "0", 1},
      {"VerticalResolution", "513", 1},
      {"Step", "0", 1},
      {"Step", "65536", 1},
      {"Step", "65537", 1},
      {"Step", "-65535", 1},
      {"Step", "-2", 65534},
      {"FineStep", "0", 1},
      {"FineStep", "70000", 4464},
      {"MaxIterations", "0", 0},  // a limit of 0 is a valid setting
      {"MaxIterations", "-1", 65535},
      {"MaxIterations", "99999999999999999999", 65535},
      {"MaxIterations", "65535", 65535},
  };
  for (const auto& c : cases) {
    const ParameterRecord record = Read(DefaultFileWith(c.Key, c.Text));
    const std::string key = c.Key;
    const unsigned value = key == "HorizontalResolution" ? record.HorizontalResolution
                           : key == "VerticalResolution" ? record.VerticalResolution
                           : key == "Step"               ? record.Step
                           : key == "FineStep"           ? record.FineStep
                                                         : record.MaxIterations;
    EXPECT_EQ(value, c.Expected) << c.Key << "=" << c.Text;
  }
}

TEST(ParamsParameterFileTest, KeyInSmallLettersIsReadAndRewrittenInPlace) {
  const std::string before = "[vexalon_v1.1]\r\nminx=2.5\r\n";
  EXPECT_EQ(Read(before).MinX, 2.5f);
  ParameterRecord record = Defaults();
  record.MinX = -4.0f;
  const std::string after = WriteParameters(before, record);
  EXPECT_EQ(after.substr(0, 32), "[vexalon_v1.1]\r\nminx=-4.000000\r\n");
  EXPECT_EQ(after.find("MinX"), std::string::npos);
  EXPECT_TRUE(SameParameters(Read(after), record));
}

// Six decimals are written where they hold the value (the default file stays
// as it always was); a value they cannot hold gets the decimals it needs.
TEST(ParamsParameterFileTest, FloatsSixDecimalsCannotHoldSurviveASaveAndLoad) {
  ParameterRecord record = Defaults();
  record.MinX = 0.0000004f;
  record.MaxX = std::nextafter(1.0f, 2.0f);
  const std::string text = WriteParameters("", record);
  EXPECT_NE(text.find("\r\nMinX=0.0000004\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nMaxX=1.0000001\r\n"), std::string::npos);
  EXPECT_TRUE(SameParameters(Read(text), record));
}

TEST(ParamsParameterFileTest, ExactValuesSurviveASaveAndLoad) {
  ParameterRecord record = Scrambled();
  record.MinX = -2.25f;
  record.MaxX = 1234.125f;
  record.LightZ = -0.0f;
  record.RotateY = 3.0e38f;
  record.i = -3.0e38f;
  record.MaxIterations = 65535;
  record.Step = 1;
  record.FineStep = 60000;
  record.HorizontalResolution = 255;
  record.VerticalResolution = 8;
  EXPECT_TRUE(SameParameters(Read(WriteParameters("", record), Defaults()), record));
}

// A value past the float range is infinity; saved and loaded it is the same infinity.
TEST(ParamsParameterFileTest, InfinitiesSurviveASaveAndLoad) {
  const ParameterRecord record = Read("[Vexalon_v1.1]\r\nMinX=1e39\r\nMaxZ=-1e39\r\n");
  ASSERT_TRUE(std::isinf(record.MinX) && record.MinX > 0);
  ASSERT_TRUE(std::isinf(record.MaxZ) && record.MaxZ < 0);
  EXPECT_TRUE(SameParameters(Read(WriteParameters("", record), Scrambled()), record));
}

TEST(ParamsParameterFileTest, NewSectionGoesAfterTheLastLine) {
  EXPECT_EQ(WriteParameters("[Other]\r\nA=1", Defaults()),
            std::string("[Other]\r\nA=1\r\n") + DefaultFile);
  EXPECT_EQ(WriteParameters("; mine\n", Defaults()), std::string("; mine\n") + DefaultFile);
}

TEST(ParamsParameterFileTest, NewKeysGoAfterTheLastKeyLineOfTheSection) {
  const std::string before =
      "[Vexalon_v1.1]\r\n"
      "MaxZ=9\r\n"
      "\r\n"
      "[Other]\r\n"
      "MinX=9\r\n";
  std::string expected = DefaultFile;
  // MaxZ keeps its place ahead of the keys added after it.
  expected.erase(expected.find("MaxZ=1.700000\r\n"), 15);
  expected.insert(16, "MaxZ=1.700000\r\n");
  expected += "\r\n[Other]\r\nMinX=9\r\n";
  EXPECT_EQ(WriteParameters(before, Defaults()), expected);
}

class ParamsParameterFileOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexalon-params-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path directory_;
};

TEST_F(ParamsParameterFileOnDiskTest, SaveCreatesTheFileAndLoadReadsIt) {
  const std::string path = PathOf("new.VXN");
  ParameterRecord record = Defaults();
  record.LightX = 2.5f;
  record.Step = 321;
  ASSERT_TRUE(SaveParameterFile(path, record));
  EXPECT_EQ(ReadText(path), WriteParameters("", record));

  SceneRecord loaded{Scrambled()};
  ASSERT_TRUE(LoadParameterFile(path, loaded));
  EXPECT_TRUE(SameParameters(loaded.Fractal, record));
}

// No text reads back as NaN: a record holding one is not saved (any other value would give
// another picture), and an existing file stays as it was.
TEST_F(ParamsParameterFileOnDiskTest, ANotANumberIsNotSaved) {
  const std::string path = PathOf("kept.vxn");
  WriteText(path, "[Vexalon_v1.1]\r\nMinX=1.000000\r\n");
  ParameterRecord record = Defaults();
  record.LightY = std::nanf("");
  const IoResult saved = SaveParameterFile(path, record);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.Message.find("LightY is not a number"), std::string::npos) << saved.Message;
  EXPECT_EQ(ReadText(path), "[Vexalon_v1.1]\r\nMinX=1.000000\r\n");
  EXPECT_FALSE(SaveParameterFile(PathOf("new.vxn"), record));
  EXPECT_FALSE(std::filesystem::exists(PathOf("new.vxn")));
}

TEST_F(ParamsParameterFileOnDiskTest, SaveChangesOnlyTheValueLines) {
  const std::string path = PathOf("mixed.vxn");
  const std::string before =
      "; parameters for the poster\n"
      "[Notes]\n"
      "Title=Blue shell\n"
      "\n"
      "[ VEXALON_v1.1 ]\r\n"
      "MinX = 0\r\n"
      "MinY=0\r\n"
      "MinZ=0\r\n"
      "MaxX=0\r\n"
      "MaxY=0\r\n"
      "MaxZ=0\r\n"
      "LightX=0\r\n"
      "LightY=0\r\n"
      "LightZ=0\r\n"
      "; the rotation is in degrees\r\n"
      "RotateX=0\r\n"
      "RotateY=0\r\n"
      "RotateZ=0\r\n"
      "Author=me\r\n"
      "i=0\r\n"
      "j=0\r\n"
      "k=0\r\n"
      "l=0\r\n"
      "maxiterations=0\r\n"
      "4th-Dimension=0\r\n"
      "Step=0\r\n"
      "FineStep=0\r\n"
      "HorizontalResolution=0\r\n"
      "VerticalResolution=0\r\n"
      "\r\n"
      "[Other]\r\n"
      "Step=5";
  const std::string expected =
      "; parameters for the poster\n"
      "[Notes]\n"
      "Title=Blue shell\n"
      "\n"
      "[ VEXALON_v1.1 ]\r\n"
      "MinX=-1.330000\r\n"
      "MinY=-1.000000\r\n"
      "MinZ=-1.700000\r\n"
      "MaxX=1.330000\r\n"
      "MaxY=1.000000\r\n"
      "MaxZ=1.700000\r\n"
      "LightX=-1.000000\r\n"
      "LightY=1.000000\r\n"
      "LightZ=-3.000000\r\n"
      "; the rotation is in degrees\r\n"
      "RotateX=0.000000\r\n"
      "RotateY=0.000000\r\n"
      "RotateZ=0.000000\r\n"
      "Author=me\r\n"
      "i=-0.456426\r\n"
      "j=0.510553\r\n"
      "k=0.122400\r\n"
      "l=-0.092400\r\n"
      "maxiterations=20\r\n"
      "4th-Dimension=0.000000\r\n"
      "Step=200\r\n"
      "FineStep=20\r\n"
      "HorizontalResolution=1\r\n"
      "VerticalResolution=1\r\n"
      "\r\n"
      "[Other]\r\n"
      "Step=5";
  WriteText(path, before);
  ASSERT_TRUE(SaveParameterFile(path, Defaults()));
  EXPECT_EQ(ReadText(path), expected);
}

TEST_F(ParamsParameterFileOnDiskTest, LoadOfAMissingFileFailsAndKeepsTheRecord) {
  SceneRecord record{Scrambled()};
  const IoResult result = LoadParameterFile(PathOf("absent.VXN"), record);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, ENOENT);
  EXPECT_NE(result.Message.find(std::strerror(ENOENT)), std::string::npos) << result.Message;
  EXPECT_TRUE(SameParameters(record.Fractal, Scrambled()));
}

TEST_F(ParamsParameterFileOnDiskTest, SaveBelowARegularFileFails) {
  const std::string file = PathOf("plain");
  WriteText(file, "x");
  const IoResult result = SaveParameterFile(file + "/x.VXN", Defaults());
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, ENOTDIR);
  EXPECT_NE(result.Message.find(std::strerror(ENOTDIR)), std::string::npos) << result.Message;
}

TEST_F(ParamsParameterFileOnDiskTest, FailedSaveIntoReadOnlyDirectoryKeepsTheOldFile) {
  const std::string path = PathOf("old.VXN");
  WriteText(path, "[Vexalon_v1.1]\r\nStep=5\r\n");
  ASSERT_EQ(::chmod(directory_.c_str(), 0555), 0);
  IoResult result;
  {
    const PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot lower this thread's capabilities";
    result = SaveParameterFile(path, Defaults());
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(result.ErrorNumber, EACCES);
  EXPECT_NE(result.Message.find(std::strerror(EACCES)), std::string::npos) << result.Message;
  EXPECT_EQ(ReadText(path), "[Vexalon_v1.1]\r\nStep=5\r\n");
}

TEST_F(ParamsParameterFileOnDiskTest, UnreadableFileIsNotOverwritten) {
  const std::string path = PathOf("locked.VXN");
  WriteText(path, "[Other]\r\nKeep=this\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  {
    const PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot lower this thread's capabilities";
    EXPECT_FALSE(SaveParameterFile(path, Defaults()));
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadText(path), "[Other]\r\nKeep=this\r\n");
}

TEST_F(ParamsParameterFileOnDiskTest, OversizedFileIsNotOverwritten) {
  const std::string path = PathOf("huge.VXN");
  WriteText(path, "[Other]\r\n");
  std::filesystem::resize_file(path, 2u << 20);
  EXPECT_FALSE(SaveParameterFile(path, Defaults()));
  EXPECT_EQ(std::filesystem::file_size(path), 2u << 20);
  EXPECT_EQ(ReadText(path).substr(0, 9), "[Other]\r\n");
}

}  // namespace
}  // namespace vexalon
