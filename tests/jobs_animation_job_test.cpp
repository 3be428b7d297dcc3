// SPDX-License-Identifier: GPL-3.0-or-later
// An animation rendered in the background writes the frames vexalon-render writes from the same
// keys, through the render.sh saved beside the keys; a cancelled one leaves whole frames only.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/animation_render_job.h"
#include "jobs/key_folder.h"
#include "params/parameter_file.h"
#include "tests/animation_test_keys.h"

namespace vexalon {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class JobsAnimationJob : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "vexalon_job_XXXXXX";
    ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The last key is lit: the last frame is a lit picture, the others classic ones, which read
  // nothing of the lighting. With `lit`, every key is lit.
  static std::vector<SceneRecord> Keys(bool lit = false) {
    const ParameterRecord a = QuickKey();
    ParameterRecord b = a;
    b.RotateY = 50;
    b.FourthDimension = 0.2f;
    SceneRecord c{b};
    c.Fractal.i = -0.3f;
    c.Fractal.MaxIterations = 13;
    c.Lighting.Renderer = RendererKind::Lit;
    c.Lighting.Shadows = ShadowKind::Hard;
    c.Lighting.Fog = 0.25f;
    std::vector<SceneRecord> keys = {SceneRecord{a}, SceneRecord{b}, c};
    if (lit) {
      for (SceneRecord& key : keys) key.Lighting.Renderer = RendererKind::Lit;
      keys[0].Lighting.Specular = 0.9f;
    }
    return keys;
  }

  // Runs the job to its end; the outcome and the last status it reported.
  static AnimationJobOutcome RenderAll(const AnimationFrames& frames, RenderSettings settings,
                                       std::vector<AnimationJobStatus>* statuses = nullptr,
                                       bool cancelAfterFirst = false, int supersample = 0,
                                       const AnimationVideo& video = {}) {
    settings.Samples = supersample;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    AnimationJobOutcome outcome;
    AnimationRenderJob* running = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex);
      AnimationRenderJob job(
          frames, settings, video,
          [&](const AnimationJobStatus& status) {
            std::lock_guard<std::mutex> guard(mutex);
            if (statuses) statuses->push_back(status);
            if (cancelAfterFirst && status.Rendered == 1 && running) running->Cancel();
          },
          [&](const AnimationJobOutcome& result) {
            std::lock_guard<std::mutex> guard(mutex);
            outcome = result;
            done = true;
            ended.notify_all();
          });
      running = &job;
      ended.wait(lock, [&] { return done; });
      running = nullptr;
    }
    return outcome;
  }

  fs::path dir_;
};

// The render.sh beside the saved keys runs vexalon-render; its frames are the job's, for the
// straight and the smooth curve, indexed and with 2 x 2 or 3 x 3 samples a pixel, and lit ones
// as OpenEXR files.
TEST_F(JobsAnimationJob, WritesTheFramesOfVexalonRenderThroughRenderSh) {
  const struct {
    bool smooth;
    int supersample;
    bool lit;
  } cases[] = {
      {false, 0, false}, {true, 0, false}, {false, 2, false}, {true, 3, false}, {true, 2, true}};
  for (const auto& c : cases) {
    const bool smooth = c.smooth;
    const std::string name = std::string(smooth ? "smooth" : "straight") + " " +
                             std::to_string(c.supersample) + (c.lit ? " lit" : "");
    const std::string ending = c.lit ? ".exr" : ".png";
    SCOPED_TRACE(name);
    const fs::path keys = dir_ / ("keys " + name);
    const fs::path mine = dir_ / ("mine " + name);
    fs::create_directories(keys);
    fs::create_directories(keys / "frames");
    fs::create_directories(mine);

    AnimationScriptSettings script;
    script.Keys = 3;
    script.Frames = 5;
    script.Curve = smooth ? FrameCurve::CatmullRom : FrameCurve::Linear;
    script.Width = 36;
    script.Height = 28;
    script.Pattern = "frames/it's f_%03d" + ending;  // relative, with a quote and a space
    script.Supersample = c.supersample;
    ASSERT_TRUE(SaveKeyFolder(keys.string(), Keys(c.lit)));
    ASSERT_TRUE(SaveAnimationScript(keys.string(), script));
    struct stat info;
    ASSERT_EQ(::stat((keys / "render.sh").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    const std::string command = "cd / && VEXALON_RENDER='" VEXALON_RENDER "' '" +
                                (keys / "render.sh").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    AnimationFrames frames(Keys(c.lit), 5, smooth ? FrameCurve::CatmullRom : FrameCurve::Linear);
    std::string error;
    ASSERT_TRUE(frames.SetPictures((mine / ("it's f_%03d" + ending)).string(), error)) << error;
    std::vector<AnimationJobStatus> statuses;
    const AnimationJobOutcome outcome =
        RenderAll(frames, QuickFrameSettings(36, 28), &statuses, false, c.supersample);
    EXPECT_TRUE(outcome.Result) << outcome.Result.Message;
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_EQ(outcome.Written, 5);

    const std::vector<std::string> names = Names(mine);
    ASSERT_EQ(names.size(), 5u);
    // An RGB PNG (colour type 2) with samples and of the lit key, a palette PNG (3) without;
    // OpenEXR files of lit keys.
    if (c.lit) {
      EXPECT_EQ(Read(mine / names[0]).substr(0, 4), "\x76\x2f\x31\x01");
    } else {
      EXPECT_EQ(Read(mine / names[0])[25], c.supersample > 0 ? 2 : 3);
      EXPECT_EQ(Read(mine / names.back())[25], 2);
    }
    EXPECT_EQ(Names(keys / "frames"), names);
    for (const std::string& name : names) {
      EXPECT_EQ(Read(mine / name), Read(keys / "frames" / name)) << name;
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().Rendered, 5);
    EXPECT_EQ(statuses.back().Frames, 5);
    EXPECT_EQ(statuses.back().SecondsLeft, 0);
  }
}

TEST_F(JobsAnimationJob, ACancelledJobLeavesWholeFramesAndNoTemporaryFile) {
  for (const bool lit : {false, true}) {
    SCOPED_TRACE(lit ? "lit" : "classic");
    const fs::path folder = dir_ / (lit ? "lit" : "classic");
    fs::create_directories(folder);
    const std::string ending = lit ? ".exr" : ".bmp";
    AnimationFrames frames(Keys(lit), 40, FrameCurve::Linear);
    std::string error;
    ASSERT_TRUE(frames.SetPictures((folder / ("f_%02d" + ending)).string(), error));
    const AnimationJobOutcome outcome =
        RenderAll(frames, QuickFrameSettings(120, 90), nullptr, true);
    EXPECT_TRUE(outcome.Result) << outcome.Result.Message;
    EXPECT_TRUE(outcome.Cancelled);
    const std::vector<std::string> names = Names(folder);
    EXPECT_EQ(int64_t(names.size()), outcome.Written);
    ASSERT_GE(names.size(), 1u);
    EXPECT_LT(names.size(), 40u);
    for (std::size_t n = 0; n < names.size(); ++n) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "f_%02zu%s", n, ending.c_str());
      EXPECT_EQ(names[n], expected);  // the first frames, each whole, nothing else
      EXPECT_EQ(Read(folder / names[n]).substr(0, 2), lit ? "\x76\x2f" : "BM");
    }
  }
}

// A key whose frames the format cannot hold (a classic picture as OpenEXR) ends the job before
// its first frame, with a message naming the key.
TEST_F(JobsAnimationJob, AFormatThatCannotHoldAKeysFramesRendersNone) {
  AnimationFrames frames(Keys(), 3, FrameCurve::Linear);
  std::string error;
  ASSERT_TRUE(frames.SetPictures((dir_ / "f_%d.exr").string(), error));
  const AnimationJobOutcome outcome = RenderAll(frames, QuickFrameSettings(40, 30));
  EXPECT_FALSE(outcome.Result);
  EXPECT_NE(outcome.Result.Message.find("key 1: an OpenEXR file"), std::string::npos)
      << outcome.Result.Message;
  EXPECT_EQ(outcome.Written, 0);
  EXPECT_TRUE(Names(dir_).empty());
}

TEST_F(JobsAnimationJob, AFrameThatCannotBeWrittenEndsTheJobWithItsName) {
  AnimationFrames frames(Keys(), 3, FrameCurve::Linear);
  std::string error;
  ASSERT_TRUE(frames.SetPictures((dir_ / "missing" / "f_%d.png").string(), error));
  const AnimationJobOutcome outcome = RenderAll(frames, QuickFrameSettings(20, 15));
  EXPECT_FALSE(outcome.Result);
  EXPECT_FALSE(outcome.Cancelled);
  EXPECT_EQ(outcome.Written, 0);
  EXPECT_NE(outcome.Result.Message.find((dir_ / "missing" / "f_0.png").string()), std::string::npos)
      << outcome.Result.Message;
}

// The job's video is vexalon-render's of the same keys, byte for byte, and its frame files
// beside it the frames' own; the last report says that ffmpeg finishes it.
TEST_F(JobsAnimationJob, WritesTheVideoOfVexalonRender) {
  if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  ASSERT_TRUE(SaveKeyFolder(dir_.string(), Keys()));
  for (const char* name : {"v.mp4", "v.webm"}) {
    SCOPED_TRACE(name);
    const std::string command = "cd '" + dir_.string() + "' && '" VEXALON_RENDER
                                "' --animate key_00.vxn key_01.vxn key_02.vxn --frames 4 --size "
                                "36x28 --supersample 2 --fps 30 -o cli-" +
                                std::string(name) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    AnimationFrames frames(Keys(), 4, FrameCurve::Linear);
    std::string error;
    ASSERT_TRUE(frames.SetPictures((dir_ / "f_%d.png").string(), error)) << error;
    AnimationVideo video;
    video.Path = (dir_ / name).string();
    video.Settings.Format = std::string(name) == "v.mp4" ? VideoFormat::Mp4 : VideoFormat::WebM;
    video.Settings.Rate = {30, 1};
    video.FrameFiles = true;
    std::vector<AnimationJobStatus> statuses;
    const AnimationJobOutcome outcome =
        RenderAll(frames, QuickFrameSettings(36, 28), &statuses, false, 2, video);
    EXPECT_TRUE(outcome.Result) << outcome.Result.Message;
    EXPECT_TRUE(outcome.VideoWritten);
    EXPECT_EQ(outcome.Written, 4);
    EXPECT_EQ(Read(dir_ / name), Read(dir_ / ("cli-" + std::string(name))));
    ASSERT_FALSE(statuses.empty());
    EXPECT_TRUE(statuses.back().Finishing);
    const std::string command2 = "cd '" + dir_.string() + "' && '" VEXALON_RENDER
                                 "' --animate key_00.vxn key_01.vxn key_02.vxn --frames 4 --size "
                                 "36x28 --supersample 2 -o g_%d.png 2>/dev/null";
    ASSERT_EQ(std::system(command2.c_str()), 0);
    for (int n = 0; n < 4; ++n) {
      const std::string frame = std::to_string(n) + ".png";
      EXPECT_EQ(Read(dir_ / ("f_" + frame)), Read(dir_ / ("g_" + frame))) << frame;
    }
  }
}

// Cancelled, or without ffmpeg, a video job leaves nothing: no video, no temporary file.
TEST_F(JobsAnimationJob, AVideoCancelledOrWithoutFfmpegLeavesNothing) {
  if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
  AnimationFrames frames(Keys(), 40, FrameCurve::Linear);
  AnimationVideo video;
  video.Path = (dir_ / "v.mp4").string();
  AnimationJobOutcome outcome =
      RenderAll(frames, QuickFrameSettings(120, 90), nullptr, true, 0, video);
  EXPECT_TRUE(outcome.Result) << outcome.Result.Message;
  EXPECT_TRUE(outcome.Cancelled);
  EXPECT_FALSE(outcome.VideoWritten);
  EXPECT_EQ(Names(dir_), std::vector<std::string>());

  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", dir_.c_str(), 1);
  outcome = RenderAll(frames, QuickFrameSettings(12, 9), nullptr, false, 0, video);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Result.ErrorNumber, ENOENT);
  EXPECT_NE(outcome.Result.Message.find("ffmpeg package"), std::string::npos)
      << outcome.Result.Message;
  EXPECT_EQ(outcome.Written, 0);
  EXPECT_EQ(Names(dir_), std::vector<std::string>());
}

TEST_F(JobsAnimationJob, AKeyFolderReadsBackAsItsKeys) {
  const std::vector<SceneRecord> keys = Keys();
  // An earlier save of more keys leaves nothing behind; other files stay.
  std::vector<SceneRecord> five = keys;
  five.push_back(keys[0]);
  five.push_back(keys[1]);
  ASSERT_TRUE(SaveKeyFolder(dir_.string(), five));
  std::ofstream(dir_ / "notes.txt") << "mine";
  ASSERT_TRUE(SaveKeyFolder(dir_.string(), keys));
  EXPECT_EQ(Names(dir_),
            (std::vector<std::string>{"key_00.vxn", "key_01.vxn", "key_02.vxn", "notes.txt"}));
  std::vector<SceneRecord> read;
  std::string error;
  ASSERT_TRUE(LoadKeyFolder(dir_.string(), read, error)) << error;
  ASSERT_EQ(read.size(), keys.size());
  for (std::size_t n = 0; n < keys.size(); ++n) EXPECT_TRUE(SameScene(read[n], keys[n])) << n;
  // Each file is the key as Load Values reads it.
  SceneRecord loaded = DefaultScene();
  ASSERT_TRUE(LoadParameterFile((dir_ / "key_02.vxn").string(), loaded));
  EXPECT_TRUE(SameScene(loaded, keys[2]));

  EXPECT_EQ(KeyFileName(7), "key_07.vxn");
  EXPECT_EQ(KeyFileName(123), "key_123.vxn");
  const fs::path empty = dir_ / "empty";
  fs::create_directory(empty);
  read = keys;
  EXPECT_FALSE(LoadKeyFolder(empty.string(), read, error));
  EXPECT_NE(error.find("key_00.vxn"), std::string::npos) << error;
  EXPECT_EQ(read.size(), keys.size());  // a failed read changes nothing
}

}  // namespace
}  // namespace vexalon
