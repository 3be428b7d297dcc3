// SPDX-License-Identifier: GPL-3.0-or-later
// vexalon-render: renders pictures, animation frames and tiles without a display.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "cli/animation_run.h"
#include "cli/render_options.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "cli/tile_join.h"
#include "cli/video_run.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "jobs/picture_table.h"
#include "params/parameter_file.h"

namespace vexalon {
namespace {

// The share done on a terminal's line, rewritten.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  void Show(uint64_t covered, uint64_t total) {
    if (!enabled_) return;
    std::fprintf(stderr, "\rRendering... %3d%%", int(covered * 100 / total));
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", 20, "");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
};

// The records of --params over the defaults; false with the file's message. The file's
// [Lighting] travels on to --save-params.
bool ReadParams(const std::string& path, SceneRecord& scene, std::string& error) {
  scene = DefaultScene();
  if (path.empty()) return true;
  const IoResult loaded = LoadParameterFile(path, scene);
  error = loaded.Message;
  return bool(loaded);
}

// "Rendered 640 x 480 in 0.123 s", "Rendered 640 x 480 at 3 x 3 samples in 0.456 s".
void ShowRendered(const RenderSettings& picture, std::chrono::steady_clock::time_point start) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const PictureRegion rendered = picture.Rendered();
  std::string samples;
  if (picture.Kind() == RenderKind::Smooth) {
    samples = " at " + std::to_string(picture.Samples) + " x " + std::to_string(picture.Samples) +
              " samples";
  }
  std::fprintf(stderr, "Rendered %d x %d%s in %.3f s\n", rendered.Width, rendered.Height,
               samples.c_str(), seconds);
}

// One picture, or with --region one tile of it: its parameter file first, then the picture.
int RunStill(const RenderOptions& options) {
  const bool skipPicture =
      options.SkipExisting && !options.OutputPath.empty() && FileExists(options.OutputPath);
  const bool rendering = !options.OutputPath.empty() && !skipPicture;
  const bool saving = !options.SaveParamsPath.empty() &&
                      !(options.SkipExisting && FileExists(options.SaveParamsPath));
  RenderSettings picture = options.Picture;
  SceneRecord scene;
  std::string error;
  if (!ReadParams(options.ParamsPath, scene, error) ||
      (!options.OutputPath.empty() && !PictureTable(options.PalettePath, picture.Table, error))) {
    return Fail(kBadInput, error);
  }
  picture.Scene = scene;
  PictureRender render;
  // The image before anything is written: a run that cannot have it writes nothing.
  const IoResult ready = rendering ? render.Prepare(picture) : IoResult::Success();
  if (!ready) return Fail(StatusOf(ready), ready.Message);
  const IoResult saved =
      saving ? SaveParameterFile(options.SaveParamsPath, scene) : IoResult::Success();
  if (!saved) return Fail(kWriteFailed, saved.Message);
  if (skipPicture) std::fprintf(stderr, "Skipped %s: it exists\n", options.OutputPath.c_str());
  if (!rendering) return 0;

  if (picture.Threads > 1) NoteStartedThreads(picture.Threads, render.Threads());
  ProgressLine progress(::isatty(STDERR_FILENO) == 1);
  render.OnProgress = [&](uint64_t done, uint64_t total) { progress.Show(done, total); };
  const auto start = std::chrono::steady_clock::now();
  PictureFileSink file(options.OutputPath, options.Format);
  const IoResult rendered = render.Render(picture, file).Result;
  progress.Finish();
  if (!rendered) return Fail(StatusOf(rendered), rendered.Message);
  ShowRendered(picture, start);
  const IoResult written = file.Finish();
  if (!written) return Fail(StatusOf(written), written.Message);
  return 0;
}

// Every file the run writes against every file it reads; frame files are checked frame by
// frame as they are named.
int RefuseOutputsThatAreInputs(const RenderOptions& options) {
  std::vector<std::string> inputs = options.Join ? options.TilePaths : options.KeyPaths;
  inputs.push_back(options.ParamsPath);
  inputs.push_back(options.PalettePath);
  const InputFiles files(inputs);
  std::string error;
  for (const std::string& output : {options.OutputPath, options.SaveParamsPath}) {
    if (files.Named(output, error)) return Fail(kBadInput, error);
  }
  return 0;
}

// What the mode asks for.
int RunMode(const RenderOptions& options) {
  switch (options.Mode) {
    case RenderMode::Join:
      return RunJoin(options.OutputPath, options.TilePaths, options.Picture.Threads);
    case RenderMode::Animation:
      return RunAnimation(options);
    case RenderMode::VideoOfFrames:
      return RunVideoOfFrames(options);
    case RenderMode::Still:
    case RenderMode::Tile:
      return RunStill(options);
  }
  return Fail(kBadInput, "no such mode");
}

int Run(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "vexalon-render: %s\nTry 'vexalon-render --help'.\n", error.c_str());
    return kBadInput;
  }
  if (options.Help) {
    std::fputs(kRenderUsage.c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(kRenderVersion, stdout);
    return 0;
  }
  // Nothing is written yet: a stop signal from here on ends the run at once, and removes the
  // temporary file of the file being written. An animation stops at its next frame instead.
  CatchStopSignals(StopMode::AtOnce);
  if (const int status = RefuseOutputsThatAreInputs(options)) return status;
  return RunMode(options);
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  try {
    return vexalon::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexalon-render: %s\n", e.what());
    return 1;
  }
}
