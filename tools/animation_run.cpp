// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/animation_run.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "image/picture_file.h"
#include "params/keyframe_animation.h"
#include "params/parameter_file.h"
#include "tools/frame_pattern.h"
#include "tools/frame_progress.h"
#include "tools/frame_writer.h"
#include "tools/headless_host.h"
#include "tools/run_support.h"
#include "tools/stop_signal.h"

namespace vexalon {

namespace {

// Every key read before anything is written: a missing key is bad input.
bool LoadKeys(const std::vector<std::string>& paths, std::vector<ParameterRecord>& keys,
              std::string& error) {
  for (const std::string& path : paths) {
    ParameterRecord key;
    SetDefaultParameters(key);
    const IoResult loaded = LoadParameterFile(path, key);
    if (!loaded) {
      error = loaded.Message;
      return false;
    }
    keys.push_back(key);
  }
  return true;
}

// What the frames are rendered with, made once for the whole run.
struct FrameRenderer {
  std::unique_ptr<IndexedImage> Image;
  std::unique_ptr<HeadlessHost> Host;
  std::unique_ptr<CalculationControl> Control;
  std::unique_ptr<EvaluationPool> Pool;
};

int MakeRenderer(const RenderOptions& options, FrameRenderer& renderer) {
  ColorTable table;
  std::string error;
  if (!PictureTable(options.PalettePath, table, error)) return Fail(kBadInput, error);
  try {
    renderer.Image = std::make_unique<IndexedImage>(options.Width, options.Height);
  } catch (const std::bad_alloc&) {
    return Fail(kBadInput, "cannot allocate an image of " + std::to_string(options.Width) + " x " +
                               std::to_string(options.Height) + " pixels");
  }
  renderer.Image->SetTable(table);
  renderer.Host = std::make_unique<HeadlessHost>(*renderer.Image);
  renderer.Control = std::make_unique<CalculationControl>(*renderer.Host);
  renderer.Pool = std::make_unique<EvaluationPool>(
      options.Threads > 0 ? options.Threads : EvaluationPool::DefaultThreads());
  renderer.Control->Pool = renderer.Pool.get();
  renderer.Control->EdgeTrace = options.EdgeTrace ? 1 : 0;
  renderer.Control->MinSubdivision = static_cast<uint16_t>(options.MinSubdivision);
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run: the keys, the patterns and the renderer made once, then frame after frame.
class AnimationRun {
 public:
  explicit AnimationRun(const RenderOptions& options)
      : options_(options),
        first_(options.HasFrameRange ? options.FirstFrame : 0),
        last_(options.HasFrameRange ? options.LastFrame : options.Frames - 1),
        curve_(options.Smooth ? FrameCurve::CatmullRom : FrameCurve::Linear),
        format_(PictureFormatOf(options.OutputPath, PictureFormat::Png)),
        progress_(::isatty(STDERR_FILENO) == 1, last_ - first_ + 1) {}

  int Run(AnimationTimes& spent) {
    const int status = Prepare();
    if (status != 0) return status;
    for (int64_t frame = first_; frame <= last_ && StopSignal() == 0; ++frame) {
      const int frameStatus = RenderFrame(frame, spent);
      if (frameStatus != 0) return frameStatus;
    }
    const IoResult written = writer_.Finish();
    if (!written) return Stop(kWriteFailed, written.Message);
    if (StopSignal() != 0)
      return Stop(kWriteFailed, "stopped by a signal; the frames written are complete");
    if (!pictures_.Empty()) progress_.Finish(options_.Width, options_.Height);
    return 0;
  }

 private:
  // Everything read before anything is written.
  int Prepare() {
    std::string error;
    if (!LoadKeys(options_.KeyPaths, keys_, error)) return Fail(kBadInput, error);
    if (!options_.OutputPath.empty() && !pictures_.Parse(options_.OutputPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!options_.SaveParamsPath.empty() && !parameters_.Parse(options_.SaveParamsPath, error)) {
      return Fail(kBadInput, error);
    }
    if (pictures_.Empty()) return 0;
    const int status = MakeRenderer(options_, renderer_);
    if (status != 0) return status;
    renderer_.Host->OnProgress = [this](uint64_t covered, uint64_t total) {
      progress_.Pixels(covered, total);
    };
    renderer_.Host->QuitRequested = [] { return StopSignal() != 0; };
    return 0;
  }

  // The frame's parameter file and picture, each unless it exists and may stay.
  int RenderFrame(int64_t frame, AnimationTimes& spent) {
    const ParameterRecord record = FrameParameters(keys_, frame, options_.Frames, curve_);
    if (!parameters_.Empty()) {
      const std::string path = parameters_.FileName(frame);
      if (!(options_.SkipExisting && FileExists(path))) {
        const IoResult saved = SaveParameterFile(path, record);
        if (!saved) return Stop(kWriteFailed, saved.Message);
      }
    }
    if (pictures_.Empty()) return 0;
    const std::string path = pictures_.FileName(frame);
    if (options_.SkipExisting && FileExists(path)) {
      progress_.Skipped(frame, path);
      return 0;
    }
    progress_.Start(frame);
    const auto start = std::chrono::steady_clock::now();
    CalculationControl& control = *renderer_.Control;
    control.FractalParameters = record;
    control.UpdateWorkParameters();
    try {
      control.CmCalculate();
    } catch (const std::bad_alloc&) {
      return Stop(kBadInput, "not enough memory to render " + std::to_string(options_.Width) +
                                 " x " + std::to_string(options_.Height) + " pixels");
    }
    if (StopSignal() != 0) return 0;  // the frame is incomplete: it is not written
    const double seconds = SecondsSince(start);
    spent.RenderSeconds += seconds;
    ++spent.FramesRendered;
    const int64_t place = progress_.Rendered(seconds);
    const PictureFormat format = format_;
    const IoResult queued = writer_.Write(
        *renderer_.Image, path,
        [format](const IndexedImage& image) { return EncodePicture(image, format); },
        [this, frame, place, seconds, path] { progress_.Written(frame, place, seconds, path); });
    if (!queued) return Stop(kWriteFailed, queued.Message);
    return 0;
  }

  // A message on a line of its own, then the exit status.
  int Stop(int status, const std::string& message) {
    progress_.ClearLine();
    return Fail(status, message);
  }

  const RenderOptions& options_;
  const int64_t first_;
  const int64_t last_;
  const FrameCurve curve_;
  const PictureFormat format_;
  std::vector<ParameterRecord> keys_;
  FramePattern pictures_;
  FramePattern parameters_;
  FrameRenderer renderer_;
  FrameProgress progress_;
  FrameWriter writer_;  // last: it finishes its file while the rest still stands
};

}  // namespace

int RunAnimation(const RenderOptions& options, AnimationTimes* times) {
  const auto start = std::chrono::steady_clock::now();
  AnimationTimes spent;
  CatchStopSignals();
  const int status = AnimationRun(options).Run(spent);
  if (StopSignal() != 0) EndByStopSignal();
  spent.Seconds = SecondsSince(start);
  if (times) *times = spent;
  return status;
}

}  // namespace vexalon
