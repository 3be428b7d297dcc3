// SPDX-License-Identifier: GPL-3.0-or-later
// vexalon-render: renders pictures, animation frames and tiles without a display.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "cli/animation_run.h"
#include "cli/mesh_run.h"
#include "cli/progress_line.h"
#include "cli/render_options.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "cli/tile_join.h"
#include "cli/video_run.h"
#include "jobs/duration_text.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "jobs/picture_table.h"
#include "params/parameter_file.h"

namespace vexalon {
namespace {

// The records of --params over the defaults; false with the file's message. The file's
// [Lighting] travels on to --save-params.
bool ReadParams(const std::string& path, SceneRecord& scene, std::string& error) {
  scene = DefaultScene();
  if (path.empty()) return true;
  const IoResult loaded = LoadParameterFile(path, scene);
  error = loaded.Message;
  return bool(loaded);
}

// "Rendered 640 x 480 in 0.123 s", "Rendered 640 x 480 at 3 x 3 samples in 0.456 s",
// "Rendered 640 x 480 lit in 0.2 s", "Rendered 640 x 480 lit at 2 x 2 samples in 0.7 s".
void ShowRendered(const RenderSettings& picture, std::chrono::steady_clock::time_point start) {
  const double seconds = SecondsSince(start);
  const PictureRegion rendered = picture.Rendered();
  const RenderKind kind = picture.Kind();
  const int n = kind == RenderKind::Lit ? picture.LitSamples() : picture.Samples;
  std::string samples = kind == RenderKind::Lit ? " lit" : "";
  if (kind == RenderKind::Smooth || (kind == RenderKind::Lit && n > 1)) {
    samples += " at " + std::to_string(n) + " x " + std::to_string(n) + " samples";
  }
  std::fprintf(stderr, "Rendered %d x %d%s in %.3f s\n", rendered.Width, rendered.Height,
               samples.c_str(), seconds);
}

// One picture, or with --region one tile of it, or a mesh: its parameter file first, then the
// picture.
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
  scene = SceneInForce(options, scene);
  picture.Scene = scene;
  PictureRender render;
  if (!render.Check(picture, options.Output(), options.HasDepth, error)) {
    return Fail(kBadInput, error);
  }
  // The image before anything is written: a run that cannot have it writes nothing.
  const IoResult ready = rendering ? render.Prepare(picture) : IoResult::Success();
  if (!ready) return Fail(StatusOf(ready), ready.Message);
  const IoResult saved =
      saving ? SaveParameterFile(options.SaveParamsPath, scene) : IoResult::Success();
  if (!saved) return Fail(kWriteFailed, saved.Message);
  if (skipPicture) std::fprintf(stderr, "Skipped %s: it exists\n", options.OutputPath.c_str());
  if (!rendering) return 0;

  if (picture.Threads > 1) NoteStartedThreads(picture.Threads, render.Threads());
  const bool mesh = picture.Kind() == RenderKind::Mesh;
  ProgressLine progress(::isatty(STDERR_FILENO) == 1, mesh ? "Meshing..." : "Rendering...");
  render.OnProgress = [&](uint64_t done, uint64_t total) { progress.Show(done, total); };
  const auto start = std::chrono::steady_clock::now();
  PictureFileSink file(options.OutputPath, options.Format);
  const IoResult rendered = render.Render(picture, file).Result;
  progress.Finish();
  if (!rendered) return Fail(StatusOf(rendered), rendered.Message);
  if (!mesh) ShowRendered(picture, start);
  const IoResult written = file.Finish();
  if (!written) return Fail(StatusOf(written), written.Message);
  if (mesh) ShowMeshed(picture, file.Mesh().Summary, SecondsSince(start));
  return 0;
}

// Every file the run writes against every file it reads and against each other; frame files
// are checked frame by frame as they are named.
int RefuseOutputsThatAreInputs(const RenderOptions& options) {
  if (!options.Animate() && OneOutput(options.OutputPath, options.SaveParamsPath)) {
    return Fail(kBadInput, OneOutputText(options.OutputPath, options.SaveParamsPath));
  }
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
      // A mesh's name or a part among the files: the mesh join names what else was given.
      if (options.Format.Kind == OutputKind::Mesh || AreMeshParts(options.TilePaths)) {
        return RunMeshJoin(options.OutputPath, options.TilePaths);
      }
      return RunJoin(options.OutputPath, options.Format, options.TilePaths,
                     options.Picture.Threads);
    case RenderMode::Animation:
      return RunAnimation(options);
    case RenderMode::VideoOfFrames:
      return RunVideoOfFrames(options);
    case RenderMode::Still:
    case RenderMode::Tile:
    case RenderMode::Mesh:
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
  vexalon::SpareAddressSpace();
  try {
    return vexalon::Run(argc, argv);
  } catch (const std::bad_alloc&) {  // a limit of the machine, never a failed write
    return vexalon::Fail(vexalon::kBadInput, "not enough memory");
  } catch (const std::system_error& e) {  // a thread or a lock the system refused: the same
    return vexalon::Fail(vexalon::kBadInput, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexalon-render: %s\n", e.what());
    return 1;
  }
}
