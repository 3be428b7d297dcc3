// SPDX-License-Identifier: GPL-3.0-or-later
// render.sh beside saved keys: its frames go into its own folder unless it is told otherwise,
// it says where before it starts, and the folder's animation.ini keeps the settings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "jobs/key_folder.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

TEST(RenderScriptTest, FramesGoBesideTheKeysUnderTheLastPartOfTheirName) {
  const struct {
    const char* Window;
    const char* Beside;
  } cases[] = {
      {"frames/f_%04d.png", "frames/f_%04d.png"},  // relative: from the keys' folder
      {"f_%d.bmp", "f_%d.bmp"},
      {"/home/me/anim/f_%04d.png", "f_%04d.png"},
      {"/home/me/shot_%03d/frame.png", "shot_%03d/frame.png"},  // the number in a folder
      {"/a/%%/f_%d.png", "f_%d.png"},
      {"/f_%d.png", "f_%d.png"},
      {"/home/me/no number.png", "no number.png"},  // refused where it runs, as by Render
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PatternBesideKeys(c.Window), c.Beside) << c.Window;
}

TEST(RenderScriptTest, TheFolderKeepsTheSettingsForOpenKeys) {
  AnimationScriptSettings saved;
  saved.Keys = 4;
  saved.Frames = 240;
  saved.Curve = FrameCurve::CatmullRom;
  saved.Width = 1920;
  saved.Height = 1080;
  saved.Supersample = 3;
  saved.Output = "~/anim/f_%04d.png";
  saved.Pattern = "f_%04d.png";
  AnimationScriptSettings read;
  ASSERT_TRUE(ReadAnimationSettings(AnimationSettingsText(saved), read));
  EXPECT_EQ(read.Frames, 240);
  EXPECT_EQ(read.Curve, FrameCurve::CatmullRom);
  EXPECT_EQ(read.Width, 1920);
  EXPECT_EQ(read.Height, 1080);
  EXPECT_EQ(read.Supersample, 3);
  EXPECT_EQ(read.Output, saved.Output);
  EXPECT_EQ(read.Pattern, saved.Pattern);
  EXPECT_EQ(read.Keys, 2u);  // the keys' files tell how many there are

  // What is missing or out of order stays as it was; no section is no settings.
  AnimationScriptSettings kept;
  kept.Frames = 7;
  ASSERT_TRUE(ReadAnimationSettings(
      "[Animation]\nFrames=0\nWidth=70000\nHeight=abc\nSupersample=1\nSmoothCurve=2\n", kept));
  EXPECT_EQ(kept.Frames, 7);
  EXPECT_EQ(kept.Width, 640);
  EXPECT_EQ(kept.Height, 480);
  EXPECT_EQ(kept.Supersample, 0);
  EXPECT_EQ(kept.Curve, FrameCurve::Linear);
  EXPECT_FALSE(ReadAnimationSettings("[Vexalon_v1.1]\nStep=20\n", kept));
  EXPECT_FALSE(LoadAnimationSettings("/nonexistent/vexalon", kept));
}

// The script's command line, run with a stand-in for vexalon-render that records its arguments.
class RenderScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "vexalon_script_XXXXXX";
    ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "keys");
    std::ofstream(dir_ / "fake") << "#!/bin/sh\necho \"$@\" > \"$GOT\"\n";
    fs::permissions(dir_ / "fake", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs keys/render.sh from the test's folder with these arguments; its status, what it said
  // and the arguments vexalon-render got.
  int Run(const AnimationScriptSettings& settings, const std::string& arguments, std::string& said,
          std::string& got) {
    EXPECT_TRUE(SaveAnimationScript((dir_ / "keys").string(), settings));
    fs::remove(dir_ / "got");
    const std::string command = "cd '" + dir_.string() + "' && GOT='" + (dir_ / "got").string() +
                                "' VEXALON_RENDER=./fake sh keys/render.sh " + arguments + " 2>'" +
                                (dir_ / "said").string() + "'";
    const int status = std::system(command.c_str());
    said = Read(dir_ / "said");
    got = Read(dir_ / "got");
    return WEXITSTATUS(status);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(RenderScriptRunTest, WritesBesideItselfUnlessToldOtherwiseAndSaysWhere) {
  AnimationScriptSettings s;
  s.Frames = 3;
  s.Pattern = "out/f_%d.png";
  s.WindowPattern = (dir_ / "window" / "f_%d.png").string();
  const std::string keys = (dir_ / "keys").string();
  const struct {
    const char* Arguments;
    std::string Pattern;  // as vexalon-render gets it
    std::string Shown;    // as render.sh says it
    fs::path Folder;      // made for the frames
  } cases[] = {
      {"", "out/f_%d.png", keys + "/out/f_%d.png", dir_ / "keys" / "out"},
      {"--where-the-window-writes", s.WindowPattern, s.WindowPattern, dir_ / "window"},
      {"-o mine/g_%02d.bmp", (dir_ / "mine/g_%02d.bmp").string(),
       (dir_ / "mine/g_%02d.bmp").string(), dir_ / "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    std::string said, got;
    ASSERT_EQ(Run(s, c.Arguments, said, got), 0) << said;
    EXPECT_EQ(said, "render.sh: rendering 3 frames as " + c.Shown + "\n");
    EXPECT_EQ(got,
              "--animate key_00.vxn key_01.vxn --frames 3 --size 640x480 -o " + c.Pattern + "\n");
    EXPECT_TRUE(fs::is_directory(c.Folder));
  }
}

TEST_F(RenderScriptRunTest, WrongArgumentsAreRefusedBeforeAnythingRuns) {
  AnimationScriptSettings s;
  s.Pattern = "f_%d.png";  // saved without a window pattern
  const struct {
    const char* Arguments;
    const char* Said;
  } cases[] = {
      {"--where-the-window-writes", "render.sh: the window had no frame pattern"},
      {"-o", "render.sh: -o needs a frame pattern"},
      {"--frames 9", "render.sh: unknown argument '--frames'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    std::string said, got;
    EXPECT_EQ(Run(s, c.Arguments, said, got), 2);
    EXPECT_EQ(said.rfind(c.Said, 0), 0u) << said;
    EXPECT_TRUE(got.empty()) << got;
  }
}

}  // namespace
}  // namespace vexalon
