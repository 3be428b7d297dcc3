// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/animation_run.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "cli/frame_progress.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "jobs/animation_frames.h"
#include "jobs/animation_keys.h"
#include "jobs/frame_pattern.h"
#include "jobs/frame_writer.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "jobs/picture_table.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run: the keys, the patterns and the render made once, then frame after frame.
class AnimationRun {
 public:
  explicit AnimationRun(const RenderOptions& options)
      : options_(options),
        picture_(options.Picture),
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
    if (hasPictures_) progress_.Finish(picture_.Width, picture_.Height);
    return 0;
  }

 private:
  // Everything read before anything is written.
  int Prepare() {
    std::string error;
    std::vector<SceneRecord> keys;
    if (!LoadKeys(options_.KeyPaths, keys, error)) return Fail(kBadInput, error);
    // A frame's renderer is that of the key its segment begins with: checking every key checks
    // every frame.
    for (SceneRecord& key : keys) {
      key = SceneInForce(options_, key);
      RenderSettings frame = picture_;
      frame.Scene = key;
      if (!CheckPicture(options_, frame, error)) return Fail(kBadInput, error);
    }
    frames_ = std::make_unique<AnimationFrames>(std::move(keys), options_.Frames, options_.Curve);
    hasPictures_ = !options_.OutputPath.empty();
    if (hasPictures_ && !frames_->SetPictures(options_.OutputPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!options_.SaveParamsPath.empty() && !parameters_.Parse(options_.SaveParamsPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!RefuseFramesThatAreInputs(error)) return Fail(kBadInput, error);
    if (!hasPictures_) return 0;
    if (!PictureTable(options_.PalettePath, picture_.Table, error)) return Fail(kBadInput, error);
    picture_.Scene = frames_->Scene(first_);  // the first frame's kind is prepared
    const IoResult ready = render_.Prepare(picture_);
    if (!ready) return Fail(StatusOf(ready), ready.Message);
    if (picture_.Threads > 1) NoteStartedThreads(picture_.Threads, render_.Threads());
    render_.OnProgress = [this](uint64_t done, uint64_t total) { progress_.Pixels(done, total); };
    render_.QuitRequested = [] { return StopSignal() != 0; };
    render_.Stop = &StopRequested();
    return 0;
  }

  // No frame's picture or parameter file may be a key or the palette, nor each other: checked
  // for every frame before the first is written.
  bool RefuseFramesThatAreInputs(std::string& error) const {
    std::vector<std::string> inputs = options_.KeyPaths;
    inputs.push_back(options_.PalettePath);
    const InputFiles files(inputs);
    for (int64_t frame = first_; frame <= last_; ++frame) {
      const std::string picture = hasPictures_ ? frames_->PicturePath(frame) : "";
      const std::string parameters = parameters_.Empty() ? "" : parameters_.FileName(frame);
      if (files.Named(picture, error) || files.Named(parameters, error)) return false;
      if (OneOutput(picture, parameters)) {
        error = OneOutputText(picture, parameters);
        return false;
      }
    }
    return true;
  }

  // The frame's parameter file and picture, each unless it exists and may stay. An indexed
  // picture is encoded and written while the next frame renders, a smooth one as it renders.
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
    const auto start = std::chrono::steady_clock::now();
    picture_.Scene = frames_->Scene(frame);
    PictureFileSink file(path, frames_->Format(), &writer_);
    const RenderOutcome rendered = render_.Render(picture_, file);
    if (rendered.Stopped) return 0;  // incomplete: it is not written
    if (!rendered.Result) return Stop(StatusOf(rendered.Result), rendered.Result.Message);
    const double seconds = SecondsSince(start);
    spent.RenderSeconds += seconds;
    ++spent.FramesRendered;
    const int64_t place = progress_.Rendered(seconds);
    const IoResult written = file.Finish(
        [this, frame, place, seconds, path] { progress_.Written(frame, place, seconds, path); });
    if (!written) return Stop(StatusOf(written), written.Message);
    return 0;
  }

  // A message on a line of its own, then the exit status.
  int Stop(int status, const std::string& message) {
    progress_.ClearLine();
    return Fail(status, message);
  }

  const RenderOptions& options_;
  RenderSettings picture_;
  const int64_t first_;
  const int64_t last_;
  std::unique_ptr<AnimationFrames> frames_;
  bool hasPictures_ = false;
  FramePattern parameters_;
  PictureRender render_;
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
