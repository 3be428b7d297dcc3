// SPDX-License-Identifier: GPL-3.0-or-later
// vexalon-render: renders pictures, animation frames and tiles without a display.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "cli/animation_run.h"
#include "cli/render_options.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "cli/tile_join.h"
#include "common/file_io.h"
#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "image/palette_file.h"
#include "image/picture_file.h"
#include "image/tile_png.h"
#include "jobs/headless_host.h"
#include "jobs/picture_table.h"
#include "jobs/smooth_file.h"
#include "params/parameter_file.h"

namespace vexalon {
namespace {

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  void Show(uint64_t covered, uint64_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\rRendering... %3d%%", int(covered * 100 / total));
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", 20, "");
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// One picture, or with --region one tile of it.
int RunStill(const RenderOptions& options) {
  const bool skipPicture =
      options.SkipExisting && !options.OutputPath.empty() && FileExists(options.OutputPath);
  const PictureRegion whole{0, 0, options.Width, options.Height};
  const PictureRegion& region = options.HasRegion ? options.Region : whole;
  SetDefaultColors(ColorSettings);
  std::unique_ptr<IndexedImage> image;
  if (!options.OutputPath.empty() && !skipPicture) {
    try {
      image = RecreateImage(region.Width, region.Height, ColorSettings);
    } catch (const std::bad_alloc&) {
      return Fail(kBadInput, "cannot allocate an image of " + std::to_string(region.Width) + " x " +
                                 std::to_string(region.Height) + " pixels");
    }
  }
  IndexedImage placeholder(1, 1);
  HeadlessHost host(image ? *image : placeholder);
  CalculationControl control(host);

  // The file's [Lighting] travels on to --save-params; the classic renderers read none of it.
  SceneRecord scene{control.FractalParameters};
  if (!options.ParamsPath.empty()) {
    const IoResult loaded = LoadParameterFile(options.ParamsPath, scene);
    if (!loaded) return Fail(kBadInput, loaded.Message);
    control.FractalParameters = scene.Fractal;
    control.UpdateWorkParameters();
  }
  if (!options.PalettePath.empty() && image) {
    ColorTable table = image->Table();
    const IoResult loaded = LoadPaletteFile(options.PalettePath, table);
    if (!loaded) return Fail(kBadInput, loaded.Message);
    image->SetTable(table);
  }
  if (!options.SaveParamsPath.empty() &&
      !(options.SkipExisting && FileExists(options.SaveParamsPath))) {
    const IoResult saved = SaveParameterFile(options.SaveParamsPath, scene);
    if (!saved) return Fail(kWriteFailed, saved.Message);
  }
  if (skipPicture) {
    std::fprintf(stderr, "Skipped %s: it exists\n", options.OutputPath.c_str());
    return 0;
  }
  if (!image) return 0;

  EvaluationPool pool(options.Threads > 0 ? options.Threads : EvaluationPool::DefaultThreads());
  if (options.Threads > 1) NoteStartedThreads(options.Threads, pool.Threads());
  control.Pool = &pool;
  control.EdgeTrace = options.EdgeTrace ? 1 : 0;
  control.MinSubdivision = static_cast<uint16_t>(options.MinSubdivision);
  ProgressLine progress(::isatty(STDERR_FILENO) == 1);
  host.OnProgress = [&](uint64_t covered, uint64_t total) { progress.Show(covered, total); };

  const auto start = std::chrono::steady_clock::now();
  if (options.HasRegion) control.SetRegion(options.Width, options.Height, region);
  try {
    control.Start();
  } catch (const std::bad_alloc&) {
    progress.Finish();
    return Fail(kBadInput, "not enough memory to render " + std::to_string(image->Width()) + " x " +
                               std::to_string(image->Height()) + " pixels");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  std::fprintf(stderr, "Rendered %d x %d in %.3f s\n", image->Width(), image->Height(), seconds);

  std::string bytes = EncodePicture(*image, PictureFormatOf(options.OutputPath, PictureFormat::Png),
                                    pool.Threads());
  if (options.HasRegion) {
    bytes = AddTilePlacement(bytes, {region.Left, region.Top, region.Width, region.Height,
                                     options.Width, options.Height});
  }
  const IoResult written = WriteFileAtomically(options.OutputPath, bytes);
  if (!written) return Fail(kWriteFailed, written.Message);
  return 0;
}

// A smooth picture, or with --region one tile of it: rendered in bands and written as it is
// made.
int RunSmoothStill(const RenderOptions& options) {
  const bool skipPicture =
      options.SkipExisting && !options.OutputPath.empty() && FileExists(options.OutputPath);
  SceneRecord scene = DefaultScene();
  if (!options.ParamsPath.empty()) {
    const IoResult loaded = LoadParameterFile(options.ParamsPath, scene);
    if (!loaded) return Fail(kBadInput, loaded.Message);
  }
  SmoothPictureSettings settings;
  std::string error;
  if (!options.OutputPath.empty() && !PictureTable(options.PalettePath, settings.Table, error)) {
    return Fail(kBadInput, error);
  }
  if (!options.SaveParamsPath.empty() &&
      !(options.SkipExisting && FileExists(options.SaveParamsPath))) {
    const IoResult saved = SaveParameterFile(options.SaveParamsPath, scene);
    if (!saved) return Fail(kWriteFailed, saved.Message);
  }
  if (skipPicture) {
    std::fprintf(stderr, "Skipped %s: it exists\n", options.OutputPath.c_str());
    return 0;
  }
  if (options.OutputPath.empty()) return 0;

  SetSmoothOptions(options, settings);
  settings.HasRegion = options.HasRegion;
  settings.Region = options.Region;
  std::string chunks;
  if (options.HasRegion) {
    const PictureRegion& r = options.Region;
    chunks = TilePlacementChunks({r.Left, r.Top, r.Width, r.Height, options.Width, options.Height,
                                  options.Supersample, options.Depth});
  }
  EvaluationPool pool(options.Threads > 0 ? options.Threads : EvaluationPool::DefaultThreads());
  SmoothRenderer renderer(pool);
  ProgressLine progress(::isatty(STDERR_FILENO) == 1);
  renderer.OnProgress = [&](uint64_t done, uint64_t total) { progress.Show(done, total); };
  const int width = options.HasRegion ? options.Region.Width : options.Width;
  const int height = options.HasRegion ? options.Region.Height : options.Height;
  const auto start = std::chrono::steady_clock::now();
  SmoothWriteResult result;
  try {
    result = WriteSmoothPicture(renderer, scene.Fractal, settings,
                                PictureFormatOf(options.OutputPath, PictureFormat::Png),
                                options.OutputPath, chunks);
  } catch (const std::bad_alloc&) {
    progress.Finish();
    return Fail(kBadInput, "not enough memory to render " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels at " +
                               std::to_string(options.Supersample) + " x " +
                               std::to_string(options.Supersample) + " samples");
  }
  progress.Finish();
  if (!result.Written) return Fail(kWriteFailed, result.Written.Message);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "Rendered %d x %d at %d x %d samples in %.3f s\n", width, height,
               options.Supersample, options.Supersample, seconds);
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
  if (options.Join) return RunJoin(options.OutputPath, options.TilePaths, options.Threads);
  if (options.Animate()) return RunAnimation(options);
  if (options.Supersample > 0) return RunSmoothStill(options);
  return RunStill(options);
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
