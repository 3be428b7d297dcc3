// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "engine/scene_record.h"
#include "jobs/key_folder.h"
#include "params/ini_profile.h"
#include "params/parameter_file.h"

namespace vexalon {
namespace {

// The classic picture's file, as the fractal record's tests pin it down byte for byte.
std::string ClassicFile() {
  return WriteParameters("", kDefaultParameters);
}

const char kLitSection[] =
    "[Lighting]\r\n"
    "Renderer=Lit\r\n"
    "FieldOfView=35.000000\r\n"
    "Shadows=Hard\r\n"
    "Softness=0.250000\r\n"
    "AmbientOcclusion=1.000000\r\n"
    "Specular=0.000000\r\n"
    "Shininess=1000.000000\r\n"
    "Fog=0.100000\r\n"
    "Exposure=-10.000000\r\n"
    "ColourFrom=Shade\r\n"
    "Background=Transparent\r\n";

// Every lighting value unlike its default.
SceneRecord LitScene() {
  SceneRecord scene = DefaultScene();
  LightingRecord& l = scene.Lighting;
  l.Renderer = RendererKind::Lit;
  l.FieldOfView = 35.0f;
  l.Shadows = ShadowKind::Hard;
  l.Softness = 0.25f;
  l.AmbientOcclusion = 1.0f;
  l.Specular = 0.0f;
  l.Shininess = 1000.0f;
  l.Fog = 0.1f;
  l.Exposure = -10.0f;
  l.ColourFrom = ColourSource::Shade;
  l.Background = BackgroundKind::Transparent;
  return scene;
}

SceneRecord Read(const std::string& text, SceneRecord scene = DefaultScene()) {
  std::string error;
  EXPECT_TRUE(ReadScene(text, scene, error)) << error;
  return scene;
}

TEST(LightingSectionTest, AClassicPicturesFileIsTheFileOfBefore) {
  EXPECT_EQ(WriteScene("", DefaultScene()), ClassicFile());
  SceneRecord turned = DefaultScene();
  turned.Fractal.RotateY = 90.0f;
  const std::string other = "[Other]\r\nA=1\r\n";
  EXPECT_EQ(WriteScene(other, turned), WriteParameters(other, turned.Fractal));
  EXPECT_EQ(WriteScene(ClassicFile(), turned), WriteParameters(ClassicFile(), turned.Fractal));
}

TEST(LightingSectionTest, LitSettingsGoAfterTheRecordAndReadBack) {
  const std::string text = WriteScene("", LitScene());
  EXPECT_EQ(text, ClassicFile() + kLitSection);
  EXPECT_TRUE(SameScene(Read(text), LitScene()));
  // Into a file whose sections stand the other way round, each stays where it is.
  const std::string turned = "[Lighting]\r\nFog=0.5\r\n" + ClassicFile();
  const std::string rewritten = WriteScene(turned, LitScene());
  EXPECT_LT(rewritten.find("[Lighting]"), rewritten.find("[Vexalon_v1.1]"));
  EXPECT_TRUE(SameScene(Read(rewritten), LitScene()));
}

TEST(LightingSectionTest, MissingSectionAndKeysGiveTheDefaults) {
  SceneRecord before = LitScene();
  for (const char* text : {"", "[Vexalon_v1.1]\r\n", "[Lighting]\r\n", "[Other]\r\nFog=0.5\r\n"}) {
    EXPECT_TRUE(SameLighting(Read(text, before).Lighting, kDefaultLighting)) << text;
  }
  const LightingRecord some = Read("[Lighting]\r\nShadows=Off\r\nFog=0.5\r\n").Lighting;
  LightingRecord expected = kDefaultLighting;
  expected.Shadows = ShadowKind::Off;
  expected.Fog = 0.5f;
  EXPECT_TRUE(SameLighting(some, expected));
}

TEST(LightingSectionTest, KeysAndNamesAreReadInAnyLetterCase) {
  const LightingRecord read =
      Read("[LIGHTING]\r\nrenderer=lit\r\nSHADOWS=hARD\r\nbackground=GRADIENT\r\n fog = 1 \r\n")
          .Lighting;
  EXPECT_EQ(read.Renderer, RendererKind::Lit);
  EXPECT_EQ(read.Shadows, ShadowKind::Hard);
  EXPECT_EQ(read.Background, BackgroundKind::Gradient);
  EXPECT_EQ(read.Fog, 1.0f);
  // Written again, the names are spelt as the table spells them, in the lines that were there.
  const std::string text = WriteLighting("[LIGHTING]\r\nshadows=hARD\r\n", read);
  EXPECT_EQ(text.substr(0, 26), "[LIGHTING]\r\nshadows=Hard\r\n");
}

TEST(LightingSectionTest, TheEndsOfEveryRangeAreValues) {
  const struct {
    const char* Line;
    float LightingRecord::*Field;
    float Value;
  } cases[] = {
      {"FieldOfView=0", &LightingRecord::FieldOfView, 0.0f},
      {"FieldOfView=1", &LightingRecord::FieldOfView, 1.0f},
      {"FieldOfView=120", &LightingRecord::FieldOfView, 120.0f},
      {"Softness=0", &LightingRecord::Softness, 0.0f},
      {"AmbientOcclusion=1", &LightingRecord::AmbientOcclusion, 1.0f},
      {"Specular=1e0", &LightingRecord::Specular, 1.0f},
      {"Shininess=1", &LightingRecord::Shininess, 1.0f},
      {"Shininess=1e3", &LightingRecord::Shininess, 1000.0f},
      {"Fog=1.000000", &LightingRecord::Fog, 1.0f},
      {"Exposure=-10", &LightingRecord::Exposure, -10.0f},
      {"Exposure=+10", &LightingRecord::Exposure, 10.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(std::string("[Lighting]\r\n") + c.Line + "\r\n").Lighting.*c.Field, c.Value)
        << c.Line;
  }
}

// Each case: the line, and the message that names its key.
struct BadValue {
  const char* Line;
  const char* Message;
};

const BadValue kBadValues[] = {
    {"Renderer=Lit3", "Renderer=Lit3 is not Classic or Lit"},
    {"Renderer=", "Renderer= is not Classic or Lit"},
    {"FieldOfView=0.5", "FieldOfView=0.5 is not 0 or a number from 1 to 120"},
    {"FieldOfView=121", "FieldOfView=121 is not 0 or a number from 1 to 120"},
    {"FieldOfView=-1", "FieldOfView=-1 is not 0 or a number from 1 to 120"},
    {"Shadows=Dim", "Shadows=Dim is not Off, Hard or Soft"},
    {"Softness=1.5", "Softness=1.5 is not a number from 0 to 1"},
    {"Softness=0.5x", "Softness=0.5x is not a number from 0 to 1"},
    {"Softness=0,5", "Softness=0,5 is not a number from 0 to 1"},
    {"AmbientOcclusion=-0.1", "AmbientOcclusion=-0.1 is not a number from 0 to 1"},
    {"Specular=nan", "Specular=nan is not a number from 0 to 1"},
    {"Shininess=0.5", "Shininess=0.5 is not a number from 1 to 1000"},
    {"Fog=1e39", "Fog=1e39 is not a number from 0 to 1"},
    {"Exposure=10.5", "Exposure=10.5 is not a number from -10 to 10"},
    {"ColourFrom=Trap", "ColourFrom=Trap is not Shade or Orbit"},
    {"Background=Colour1", "Background=Colour1 is not Colour0, Gradient or Transparent"},
};

TEST(LightingSectionTest, ABadValueIsRefusedByItsKeyAndChangesNothing) {
  for (const BadValue& c : kBadValues) {
    SCOPED_TRACE(c.Line);
    // A good value beside the bad one is not taken either.
    const std::string text = ClassicFile() + "[Lighting]\r\n" + c.Line + "\r\nFog=0.5\r\n";
    SceneRecord scene = LitScene();
    scene.Fractal.Step = 9;
    std::string error;
    EXPECT_FALSE(ReadScene(text, scene, error));
    EXPECT_EQ(error, c.Message);
    EXPECT_EQ(scene.Fractal.Step, 9);
    EXPECT_TRUE(SameLighting(scene.Lighting, LitScene().Lighting));
  }
}

TEST(LightingSectionTest, ValuesOutsideTheirRangeAreNotWritten) {
  const struct {
    void (*Change)(LightingRecord&);
    const char* Problem;
  } cases[] = {
      {[](LightingRecord& l) { l.Softness = 2.0f; }, "Softness is not a number from 0 to 1"},
      {[](LightingRecord& l) { l.Fog = std::nanf(""); }, "Fog is not a number"},
      {[](LightingRecord& l) { l.FieldOfView = 0.5f; },
       "FieldOfView is not 0 or a number from 1 to 120"},
      {[](LightingRecord& l) { l.Shadows = ShadowKind(7); }, "Shadows is not Off, Hard or Soft"},
      {[](LightingRecord& l) { l.Exposure = -INFINITY; },
       "Exposure is not a number from -10 to 10"},
  };
  for (const auto& c : cases) {
    SceneRecord scene = LitScene();
    c.Change(scene.Lighting);
    EXPECT_EQ(UnwritableValue(scene), c.Problem);
  }
  SceneRecord nan = LitScene();
  nan.Fractal.LightY = std::nanf("");
  EXPECT_EQ(UnwritableValue(nan), "LightY is not a number");
  EXPECT_EQ(UnwritableValue(LitScene()), "");
}

class LightingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexalon-lighting-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  static void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(WriteFileAtomically(path, text));
  }
  static std::string ReadText(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text, 1u << 20));
    return text;
  }

  std::filesystem::path directory_;
};

TEST_F(LightingFileTest, LoadAndSaveCarryTheSection) {
  const std::string path = PathOf("lit.vxn");
  ASSERT_TRUE(SaveParameterFile(path, LitScene()));
  EXPECT_EQ(ReadText(path), ClassicFile() + kLitSection);
  SceneRecord loaded = DefaultScene();
  ASSERT_TRUE(LoadParameterFile(path, loaded));
  EXPECT_TRUE(SameScene(loaded, LitScene()));

  // The classic picture's values saved into it: the section says so, and reads back so.
  ASSERT_TRUE(SaveParameterFile(path, DefaultScene().Fractal));
  loaded = LitScene();
  ASSERT_TRUE(LoadParameterFile(path, loaded));
  EXPECT_TRUE(SameScene(loaded, DefaultScene()));
  EXPECT_NE(ReadText(path).find("\r\n[Lighting]\r\nRenderer=Classic\r\n"), std::string::npos);
}

TEST_F(LightingFileTest, ABadValueRefusesTheFileNamingFileAndKey) {
  for (const BadValue& c : kBadValues) {
    SCOPED_TRACE(c.Line);
    const std::string path = PathOf("bad.vxn");
    WriteText(path, ClassicFile() + "[Lighting]\r\n" + c.Line + "\r\n");
    SceneRecord scene = LitScene();
    scene.Fractal.MinX = 5.0f;
    const IoResult loaded = LoadParameterFile(path, scene);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.Message, "Cannot read \"" + path + "\": " + c.Message);
    EXPECT_EQ(scene.Fractal.MinX, 5.0f);
    EXPECT_TRUE(SameLighting(scene.Lighting, LitScene().Lighting));
  }
}

TEST_F(LightingFileTest, AnUnwritableValueWritesNothing) {
  const std::string path = PathOf("kept.vxn");
  WriteText(path, ClassicFile());
  SceneRecord scene = LitScene();
  scene.Lighting.Specular = 1.5f;
  const IoResult saved = SaveParameterFile(path, scene);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.Message, "Cannot write \"" + path + "\": Specular is not a number from 0 to 1");
  EXPECT_EQ(ReadText(path), ClassicFile());

  // A key folder is refused before its first file.
  const std::string folder = PathOf("keys");
  std::filesystem::create_directory(folder);
  const IoResult keys = SaveKeyFolder(folder, {LitScene(), scene});
  EXPECT_FALSE(keys);
  EXPECT_NE(keys.Message.find("key_01.vxn\": Specular is not"), std::string::npos) << keys.Message;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace vexalon
