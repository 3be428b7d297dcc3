// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_render_job.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "jobs/frame_writer.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"
#include "jobs/sink_pair.h"
#include "jobs/video_encoder.h"
#include "jobs/video_sink.h"

namespace vexalon {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

AnimationRenderJob::AnimationRenderJob(AnimationFrames frames, RenderSettings settings,
                                       Progress progress, Finished finished)
    : AnimationRenderJob(std::move(frames), std::move(settings), AnimationVideo(),
                         std::move(progress), std::move(finished)) {}

AnimationRenderJob::AnimationRenderJob(AnimationFrames frames, RenderSettings settings,
                                       AnimationVideo video, Progress progress, Finished finished)
    : frames_(std::move(frames)),
      settings_(std::move(settings)),
      video_(std::move(video)),
      progress_(std::move(progress)),
      finished_(std::move(finished)) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    AnimationJobOutcome outcome;
    outcome.Result = IoResult::Failure(
        e.code().value(), std::string("cannot start the render: ") + e.code().message());
    if (finished_) finished_(outcome);
  }
}

AnimationRenderJob::~AnimationRenderJob() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

void AnimationRenderJob::Run() {
  const Clock::time_point start = Clock::now();
  AnimationJobOutcome outcome = RenderFrames();
  outcome.Seconds = SecondsSince(start);
  if (finished_) finished_(outcome);
}

void AnimationRenderJob::Report(AnimationJobStatus& status, double renderSeconds,
                                double share) const {
  status.Share = share;
  if (status.Rendered > 0) {
    const double perFrame = renderSeconds / double(status.Rendered);
    const double left = perFrame * (double(status.Frames - status.Rendered) - share);
    status.SecondsLeft = left > 0 ? left : 0;
  }
  if (progress_) progress_(status);
}

// Frame after frame through the one render path: an indexed frame's file is written by the
// writer while the next renders, a smooth one as it renders; a cancelled frame leaves no file.
// A video's frames go to ffmpeg while the next renders.
AnimationJobOutcome AnimationRenderJob::RenderFrames() {
  AnimationJobOutcome outcome;
  AnimationJobStatus status;
  status.Frames = frames_.Frames();
  double renderSeconds = 0;
  PictureRender render;
  render.QuitRequested = [this] { return cancelled_.load(); };
  render.OnProgress = [&](uint64_t done, uint64_t total) {
    Report(status, renderSeconds, double(done) / double(total));
  };
  std::string error;
  if (!frames_.FormatHolds(settings_, error)) {
    outcome.Result = IoResult::Failure(EINVAL, error);
    return outcome;
  }
  outcome.Result = render.Prepare(settings_);
  if (!outcome.Result) return outcome;
  const bool video = !video_.Path.empty();
  const bool files = !video || video_.FrameFiles;
  VideoEncoder encoder;
  encoder.Stop = &cancelled_;
  if (video) {
    const PictureRegion size = settings_.Rendered();
    RenderSettings first = settings_;
    first.Scene = frames_.Scene(0);  // the video's depth is that of the first frame
    outcome.Result = VideoEncoder::Check(video_.Settings.Format, video_.Path);
    if (outcome.Result) {
      outcome.Result = encoder.Start(video_.Path, video_.Settings,
                                     {size.Width, size.Height, VideoDepthOf(first), "", 0});
    }
    if (!outcome.Result) return outcome;
  }

  RenderSettings settings = settings_;
  std::atomic<int64_t> written{0};
  {
    FrameWriter writer;  // finishes the frame it writes before the job ends
    for (int64_t frame = 0; frame < status.Frames && !cancelled_; ++frame) {
      const Clock::time_point frameStart = Clock::now();
      settings.Scene = frames_.Scene(frame);
      PictureFileSink file(files ? frames_.PicturePath(frame) : "", frames_.Format(), &writer);
      VideoSink picture(encoder);
      SinkPair sinks(files ? &file : nullptr, video ? &picture : nullptr);
      const RenderOutcome rendered = render.Render(settings, sinks);
      if (rendered.Stopped) break;  // cancelled: the frame is not written
      outcome.Result = rendered.Result;
      if (outcome.Result && files) {
        outcome.Result = file.Finish([&written, video] {
          if (!video) ++written;
        });
      }
      if (outcome.Result && video) {
        outcome.Result = picture.Finish();
        if (outcome.Result) ++written;
      }
      if (!outcome.Result) break;
      renderSeconds += SecondsSince(frameStart);
      ++status.Rendered;
      Report(status, renderSeconds, 0);
    }
    const IoResult finished = writer.Finish();
    if (outcome.Result && !finished) outcome.Result = finished;
  }
  if (video && outcome.Result && !cancelled_) {
    status.Finishing = true;
    Report(status, renderSeconds, 0);
    outcome.Result = encoder.Finish();
    outcome.VideoWritten = bool(outcome.Result);
    if (!outcome.Result && cancelled_) outcome.Result = IoResult::Success();  // stopped ffmpeg
  }
  encoder.Abandon();  // a cancelled or failed video leaves nothing
  outcome.Written = written;
  outcome.Cancelled = cancelled_ && outcome.Result &&
                      (video ? !outcome.VideoWritten : outcome.Written < status.Frames);
  return outcome;
}

}  // namespace vexalon
