// SPDX-License-Identifier: GPL-3.0-or-later
// The animation frames that vexalon-render and the desktop program share: each frame's file is
// the still of its record, a stopped frame is not written, bad patterns and keys are refused.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calculation_control.h"
#include "image/picture_file.h"
#include "jobs/animation_frames.h"
#include "jobs/animation_keys.h"
#include "jobs/frame_writer.h"
#include "jobs/headless_host.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "tests/animation_test_keys.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

class JobsAnimationFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "vexalon_frames_XXXXXX";
    ASSERT_NE(::mkdtemp(&dir_[0]), nullptr);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Two quick keys that differ in view, constant and iterations.
  static std::vector<SceneRecord> Keys() {
    const ParameterRecord a = QuickKey();
    ParameterRecord b = a;
    b.RotateY = 40;
    b.i = -0.4f;
    b.MaxIterations = 14;
    return {SceneRecord{a}, SceneRecord{b}};
  }

  static RenderSettings Settings() { return QuickFrameSettings(40, 30); }

  // The record's picture through a calculation of its own, not through the render path.
  static std::string StillBytes(const ParameterRecord& record, PictureFormat format) {
    const RenderSettings settings = Settings();
    IndexedImage image(settings.Width, settings.Height);
    image.SetTable(settings.Table);
    HeadlessHost host(image);
    CalculationControl control(host);
    control.FractalParameters = record;
    control.UpdateWorkParameters();
    control.CmCalculate();
    return EncodePicture(image, format);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(JobsAnimationFrames, EachFrameFileIsTheStillOfItsRecord) {
  struct Case {
    const char* pattern;
    FrameCurve curve;
    PictureFormat format;
    const char* names[3];
  };
  const Case cases[] = {
      {"/f_%02d.png", FrameCurve::Linear, PictureFormat::Png, {"f_00.png", "f_01.png", "f_02.png"}},
      {"/s_%d.BMP", FrameCurve::CatmullRom, PictureFormat::Bmp, {"s_0.BMP", "s_1.BMP", "s_2.BMP"}},
      {"/%d", FrameCurve::Linear, PictureFormat::Png, {"0", "1", "2"}},  // PNG without an ending
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    AnimationFrames frames(Keys(), 3, c.curve);
    std::string error;
    ASSERT_TRUE(frames.SetPictures(dir_ + c.pattern, error)) << error;
    PictureRender render;
    RenderSettings settings = Settings();
    {
      FrameWriter writer;
      for (int64_t frame = 0; frame < 3; ++frame) {
        settings.Scene = frames.Scene(frame);
        PictureFileSink file(frames.PicturePath(frame), frames.Format(), &writer);
        const RenderOutcome outcome = render.Render(settings, file);
        ASSERT_FALSE(outcome.Stopped);
        ASSERT_TRUE(outcome.Result) << outcome.Result.Message;
        ASSERT_TRUE(file.Finish());
      }
      ASSERT_TRUE(writer.Finish());
    }
    EXPECT_EQ(Names(), std::vector<std::string>(c.names, c.names + 3));
    for (int64_t frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(Read(dir_ + "/" + c.names[frame]), StillBytes(frames.Record(frame), c.format))
          << frame;
    }
    // The end frames are the keys themselves.
    EXPECT_EQ(Read(dir_ + "/" + c.names[0]), StillBytes(Keys()[0].Fractal, c.format));
    EXPECT_EQ(Read(dir_ + "/" + c.names[2]), StillBytes(Keys()[1].Fractal, c.format));
  }
}

TEST_F(JobsAnimationFrames, AStoppedFrameIsIncompleteAndAFailedWriteIsReported) {
  AnimationFrames frames(Keys(), 2, FrameCurve::Linear);
  std::string error;
  ASSERT_TRUE(frames.SetPictures(dir_ + "/missing/f_%d.png", error));
  PictureRender render;
  RenderSettings settings = Settings();
  settings.Scene = frames.Scene(0);
  FrameWriter writer;
  render.QuitRequested = [] { return true; };
  {
    PictureFileSink file(frames.PicturePath(0), frames.Format(), &writer);
    EXPECT_TRUE(render.Render(settings, file).Stopped);
  }

  render.QuitRequested = nullptr;
  PictureFileSink file(frames.PicturePath(0), frames.Format(), &writer);
  const RenderOutcome outcome = render.Render(settings, file);
  ASSERT_FALSE(outcome.Stopped);
  ASSERT_TRUE(outcome.Result);
  bool done = false;
  ASSERT_TRUE(file.Finish([&done] { done = true; }));
  const IoResult written = writer.Finish();
  EXPECT_FALSE(written);
  EXPECT_NE(written.Message.find(dir_ + "/missing/f_0.png"), std::string::npos) << written.Message;
  EXPECT_FALSE(done);
  EXPECT_TRUE(Names().empty());
}

TEST_F(JobsAnimationFrames, RefusesPatternsAndKeysWithTheirMessages) {
  AnimationFrames frames(Keys(), 2, FrameCurve::Linear);
  struct Case {
    const char* pattern;
    const char* message;
  };
  const Case cases[] = {
      {"f.png", "it needs the frame number"},
      {"f_%d_%d.png", "more than one frame number"},
      {"f_%x.png", "write the frame number as %d or %0Wd"},
      {"f_%d.tif", "\".tif\" is no format"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(frames.SetPictures(c.pattern, error)) << c.pattern;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }

  std::ofstream(dir_ + "/a.vxn") << "[Vexalon_v1.1]\r\nMaxIterations=9\r\n";
  std::vector<SceneRecord> keys;
  std::string error;
  ASSERT_TRUE(LoadKeys({dir_ + "/a.vxn"}, keys, error)) << error;
  SceneRecord expected = DefaultScene();
  expected.Fractal.MaxIterations = 9;  // the keys left out keep their defaults
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(SameScene(keys[0], expected));
  EXPECT_FALSE(LoadKeys({dir_ + "/a.vxn", dir_ + "/none.vxn"}, keys, error));
  EXPECT_NE(error.find(dir_ + "/none.vxn"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexalon
