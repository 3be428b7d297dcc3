// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/animation_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "cli/frame_progress.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "jobs/animation_frames.h"
#include "jobs/animation_keys.h"
#include "jobs/frame_pattern.h"
#include "jobs/frame_renderer.h"
#include "jobs/frame_writer.h"
#include "jobs/picture_table.h"
#include "params/parameter_file.h"
#include "view/keyframe_animation.h"

namespace vexalon {

namespace {

FrameSettings SettingsOf(const RenderOptions& options) {
  FrameSettings settings;
  settings.Width = options.Width;
  settings.Height = options.Height;
  settings.Threads = options.Threads;
  settings.EdgeTrace = options.EdgeTrace;
  settings.MinSubdivision = options.MinSubdivision;
  return settings;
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
        progress_(::isatty(STDERR_FILENO) == 1, last_ - first_ + 1) {}

  int Run(AnimationTimes& spent) {
    const int status = Prepare();
    if (status != 0) return status;
    for (int64_t frame = first_; frame <= last_ && StopSignal() == 0; ++frame) {
      const int frameStatus = RenderFrame(frame, spent);
      if (frameStatus != 0) return frameStatus;
    }
    const IoResult written = writer_.Finish();
    if (!written) return Stop(StatusOf(written), written.Message);
    if (StopSignal() != 0)
      return Stop(kWriteFailed, "stopped by a signal; the frames written are complete");
    if (hasPictures_) progress_.Finish(options_.Width, options_.Height);
    return 0;
  }

 private:
  // Everything read before anything is written.
  int Prepare() {
    std::string error;
    std::vector<SceneRecord> keys;
    if (!LoadKeys(options_.KeyPaths, keys, error)) return Fail(kBadInput, error);
    frames_ = std::make_unique<AnimationFrames>(
        std::move(keys), options_.Frames,
        options_.Smooth ? FrameCurve::CatmullRom : FrameCurve::Linear);
    hasPictures_ = !options_.OutputPath.empty();
    if (hasPictures_ && !frames_->SetPictures(options_.OutputPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!options_.SaveParamsPath.empty() && !parameters_.Parse(options_.SaveParamsPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!RefuseFramesThatAreInputs(error)) return Fail(kBadInput, error);
    if (!hasPictures_) return 0;
    if (options_.Supersample > 0) return PrepareSmooth();
    FrameSettings settings = SettingsOf(options_);
    if (!PictureTable(options_.PalettePath, settings.Table, error)) return Fail(kBadInput, error);
    if (!renderer_.Make(settings, error)) return Fail(kBadInput, error);
    if (options_.Threads > 1) NoteStartedThreads(options_.Threads, renderer_.Threads());
    renderer_.Host().OnProgress = [this](uint64_t covered, uint64_t total) {
      progress_.Pixels(covered, total);
    };
    renderer_.Host().QuitRequested = [] { return StopSignal() != 0; };
    renderer_.Host().Stop = &StopRequested();
    return 0;
  }

  int PrepareSmooth() {
    std::string error;
    if (!PictureTable(options_.PalettePath, smoothSettings_.Table, error)) {
      return Fail(kBadInput, error);
    }
    SetSmoothOptions(options_, smoothSettings_);
    pool_ = std::make_unique<EvaluationPool>(
        options_.Threads > 0 ? options_.Threads : EvaluationPool::DefaultThreads());
    smooth_ = std::make_unique<SmoothRenderer>(*pool_);
    smooth_->OnProgress = [this](uint64_t done, uint64_t total) { progress_.Pixels(done, total); };
    smooth_->QuitRequested = [] { return StopSignal() != 0; };
    smooth_->Stop = &StopRequested();
    return 0;
  }

  // A smooth frame is written as it renders, its encoding beside the render.
  int RenderSmoothFrame(int64_t frame, const std::string& path, AnimationTimes& spent) {
    const auto start = std::chrono::steady_clock::now();
    SmoothWriteResult result;
    try {
      result = frames_->WriteSmooth(frame, *smooth_, smoothSettings_);
    } catch (const std::bad_alloc&) {
      return Stop(kBadInput, "not enough memory to render " + std::to_string(options_.Width) +
                                 " x " + std::to_string(options_.Height) + " pixels");
    }
    if (result.Stopped) return 0;  // incomplete: it is not written
    if (!result.Written) return Stop(kWriteFailed, result.Written.Message);
    const double seconds = SecondsSince(start);
    spent.RenderSeconds += seconds;
    ++spent.FramesRendered;
    const int64_t place = progress_.Rendered(seconds);
    progress_.Written(frame, place, seconds, path);
    return 0;
  }

  // No frame's picture or parameter file may be a key or the palette: checked for every frame
  // before the first is written.
  bool RefuseFramesThatAreInputs(std::string& error) const {
    std::vector<std::string> inputs = options_.KeyPaths;
    inputs.push_back(options_.PalettePath);
    const InputFiles files(inputs);
    for (int64_t frame = first_; frame <= last_; ++frame) {
      if (hasPictures_ && files.Named(frames_->PicturePath(frame), error)) return false;
      if (!parameters_.Empty() && files.Named(parameters_.FileName(frame), error)) return false;
    }
    return true;
  }

  // The frame's parameter file and picture, each unless it exists and may stay.
  int RenderFrame(int64_t frame, AnimationTimes& spent) {
    if (!parameters_.Empty()) {
      const std::string path = parameters_.FileName(frame);
      if (!(options_.SkipExisting && FileExists(path))) {
        const IoResult saved = SaveParameterFile(path, frames_->Scene(frame));
        if (!saved) return Stop(kWriteFailed, saved.Message);
      }
    }
    if (!hasPictures_) return 0;
    const std::string path = frames_->PicturePath(frame);
    if (options_.SkipExisting && FileExists(path)) {
      progress_.Skipped(frame, path);
      return 0;
    }
    progress_.Start(frame);
    if (smooth_) return RenderSmoothFrame(frame, path, spent);
    const auto start = std::chrono::steady_clock::now();
    try {
      if (!frames_->Render(frame, renderer_)) return 0;  // incomplete: it is not written
    } catch (const std::bad_alloc&) {
      return Stop(kBadInput, "not enough memory to render " + std::to_string(options_.Width) +
                                 " x " + std::to_string(options_.Height) + " pixels");
    }
    const double seconds = SecondsSince(start);
    spent.RenderSeconds += seconds;
    ++spent.FramesRendered;
    const int64_t place = progress_.Rendered(seconds);
    IoResult queued;
    try {  // the writer takes a copy of the frame
      queued = frames_->Write(frame, renderer_, writer_, [this, frame, place, seconds, path] {
        progress_.Written(frame, place, seconds, path);
      });
    } catch (const std::bad_alloc&) {
      return Stop(kBadInput, "cannot allocate an image of " + std::to_string(options_.Width) +
                                 " x " + std::to_string(options_.Height) + " pixels");
    }
    if (!queued) return Stop(StatusOf(queued), queued.Message);
    return 0;
  }

  // Memory the machine lacks is the input's fault, as for a still; the rest is the writing's.
  static int StatusOf(const IoResult& failure) {
    return failure.ErrorNumber == ENOMEM ? kBadInput : kWriteFailed;
  }

  // A message on a line of its own, then the exit status.
  int Stop(int status, const std::string& message) {
    progress_.ClearLine();
    return Fail(status, message);
  }

  const RenderOptions& options_;
  const int64_t first_;
  const int64_t last_;
  std::unique_ptr<AnimationFrames> frames_;
  bool hasPictures_ = false;
  FramePattern parameters_;
  FrameRenderer renderer_;
  SmoothPictureSettings smoothSettings_;
  std::unique_ptr<EvaluationPool> pool_;
  std::unique_ptr<SmoothRenderer> smooth_;
  FrameProgress progress_;
  FrameWriter writer_;  // last: it finishes its file while the rest still stands
};

}  // namespace

int RunAnimation(const RenderOptions& options, AnimationTimes* times) {
  const auto start = std::chrono::steady_clock::now();
  AnimationTimes spent;
  CatchStopSignals(StopMode::AtNextPoll);
  const int status = AnimationRun(options).Run(spent);
  if (StopSignal() != 0) EndByStopSignal();
  spent.Seconds = SecondsSince(start);
  if (times) *times = spent;
  return status;
}

}  // namespace vexalon
