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

namespace vexalon {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

AnimationRenderJob::AnimationRenderJob(AnimationFrames frames, RenderSettings settings,
                                       Progress progress, Finished finished)
    : frames_(std::move(frames)),
      settings_(std::move(settings)),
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

  RenderSettings settings = settings_;
  std::atomic<int64_t> written{0};
  {
    FrameWriter writer;  // finishes the frame it writes before the job ends
    for (int64_t frame = 0; frame < status.Frames && !cancelled_; ++frame) {
      const Clock::time_point frameStart = Clock::now();
      settings.Scene = frames_.Scene(frame);
      PictureFileSink file(frames_.PicturePath(frame), frames_.Format(), &writer);
      const RenderOutcome rendered = render.Render(settings, file);
      if (rendered.Stopped) break;  // cancelled: the frame is not written
      outcome.Result = rendered.Result;
      if (outcome.Result) outcome.Result = file.Finish([&written] { ++written; });
      if (!outcome.Result) break;
      renderSeconds += SecondsSince(frameStart);
      ++status.Rendered;
      Report(status, renderSeconds, 0);
    }
    const IoResult finished = writer.Finish();
    if (outcome.Result && !finished) outcome.Result = finished;
  }
  outcome.Written = written;
  outcome.Cancelled = cancelled_ && outcome.Result && outcome.Written < status.Frames;
  return outcome;
}

}  // namespace vexalon
