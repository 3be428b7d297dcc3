// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/animation_run.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "cli/frame_progress.h"
#include "cli/run_support.h"
#include "cli/stop_signal.h"
#include "cli/video_run.h"
#include "jobs/animation_frames.h"
#include "jobs/animation_keys.h"
#include "jobs/duration_text.h"
#include "jobs/frame_pattern.h"
#include "jobs/frame_writer.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "jobs/picture_table.h"
#include "jobs/sink_pair.h"
#include "jobs/video_encoder.h"
#include "jobs/video_sink.h"
#include "params/parameter_file.h"

namespace vexalon {

namespace {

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
    if (StopSignal() == 0 && video_) return FinishVideo();
    if (StopSignal() != 0) return Stopped();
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
      if (!render_.Check(frame, options_.Output(), options_.HasDepth, error)) {
        return Fail(kBadInput, error);
      }
    }
    frames_ = std::make_unique<AnimationFrames>(std::move(keys), options_.Frames, options_.Curve);
    const bool video = options_.Format.Kind == OutputKind::Video;
    const std::string pictures = video ? options_.FrameFilesPath : options_.OutputPath;
    hasPictures_ = !pictures.empty();
    if (hasPictures_ && !frames_->SetPictures(pictures, error)) return Fail(kBadInput, error);
    if (video && !(options_.SkipExisting && FileExists(options_.OutputPath))) {
      const IoResult usable = VideoEncoder::Check(options_.Video.Format, options_.OutputPath);
      if (!usable) return Fail(kBadInput, usable.Message);
      video_ = std::make_unique<VideoEncoder>();
    } else if (video) {
      std::fprintf(stderr, "Skipped %s: it exists\n", options_.OutputPath.c_str());
    }
    if (!options_.SaveParamsPath.empty() && !parameters_.Parse(options_.SaveParamsPath, error)) {
      return Fail(kBadInput, error);
    }
    if (!RefuseFramesThatAreInputs(error)) return Fail(kBadInput, error);
    if (!hasPictures_ && !video_) return 0;
    if (!PictureTable(options_.PalettePath, picture_.Table, error)) return Fail(kBadInput, error);
    picture_.Scene = frames_->Scene(first_);  // the first frame's kind is prepared
    const IoResult ready = render_.Prepare(picture_);
    if (!ready) return Fail(StatusOf(ready), ready.Message);
    if (picture_.Threads > 1) NoteStartedThreads(picture_.Threads, render_.Threads());
    render_.OnProgress = [this](uint64_t done, uint64_t total) { progress_.Pixels(done, total); };
    render_.QuitRequested = [] { return StopSignal() != 0; };
    render_.Stop = &StopRequested();
    return video_ ? StartVideo() : 0;
  }

  // ffmpeg started on the video's temporary file, before the first frame renders.
  int StartVideo() {
    video_->Stop = &StopRequested();
    const IoResult started =
        video_->Start(options_.OutputPath, options_.Video,
                      {picture_.Width, picture_.Height, VideoDepthOf(picture_), "", 0});
    if (!started) return Fail(StatusOf(started), started.Message);
    NotePadding(picture_.Width, picture_.Height);
    return 0;
  }

  // Every frame is with ffmpeg: it finishes the video, which is then put in its place.
  int FinishVideo() {
    progress_.Note("Finishing " + options_.OutputPath + "...");
    const IoResult finished = video_->Finish();
    if (StopSignal() != 0) return Stopped();
    if (!finished) return Stop(kWriteFailed, finished.Message);
    progress_.Finish(picture_.Width, picture_.Height);
    ShowVideo(options_.OutputPath, options_.Video, last_ - first_ + 1, picture_.Width,
              picture_.Height);
    return 0;
  }

  int Stopped() {
    if (video_) video_->Abandon();
    return Stop(kWriteFailed, video_ ? "stopped by a signal; no video was written" +
                                           std::string(hasPictures_ ? ", and the frame files "
                                                                      "written are complete"
                                                                    : "")
                                     : "stopped by a signal; the frames written are complete");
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
    if (!hasPictures_ && !video_) return 0;
    const std::string path = hasPictures_ ? frames_->PicturePath(frame) : "";
    // A video needs every frame's picture: an existing frame file stays, and the frame renders.
    const bool file = hasPictures_ && !(options_.SkipExisting && FileExists(path));
    if (!file && !video_) {
      progress_.Skipped(frame, path);
      return 0;
    }
    progress_.Start(frame);
    const auto start = std::chrono::steady_clock::now();
    picture_.Scene = frames_->Scene(frame);
    PictureFileSink picture(path, frames_->Format(), &writer_);
    std::unique_ptr<VideoSink> videoFrame = video_ ? std::make_unique<VideoSink>(*video_) : nullptr;
    SinkPair sinks(file ? &picture : nullptr, videoFrame.get());
    const RenderOutcome rendered = render_.Render(picture_, sinks);
    if (rendered.Stopped) return 0;  // incomplete: it is not written
    if (!rendered.Result) return Stop(StatusOf(rendered.Result), rendered.Result.Message);
    const double seconds = SecondsSince(start);
    spent.RenderSeconds += seconds;
    ++spent.FramesRendered;
    const int64_t place = progress_.Rendered(seconds);
    if (videoFrame) {
      const IoResult handed = videoFrame->Finish();
      if (!handed) return StopSignal() != 0 ? 0 : Stop(StatusOf(handed), handed.Message);
      if (!file) progress_.Written(frame, place, seconds, options_.OutputPath);
    }
    if (!file) return 0;
    const IoResult written = picture.Finish(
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
  std::unique_ptr<VideoEncoder> video_;  // with a video that is written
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
