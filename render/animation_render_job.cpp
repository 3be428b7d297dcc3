// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/animation_render_job.h"

#include <chrono>
#include <new>
#include <string>
#include <utility>

#include "render/frame_writer.h"

namespace vexalon {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

AnimationRenderJob::AnimationRenderJob(AnimationFrames frames, FrameSettings settings,
                                       Progress progress, Finished finished)
    : frames_(std::move(frames)),
      settings_(std::move(settings)),
      progress_(std::move(progress)),
      finished_(std::move(finished)),
      thread_([this] { Run(); }) {}

AnimationRenderJob::~AnimationRenderJob() {
  Cancel();
  thread_.join();
}

void AnimationRenderJob::Run() {
  const Clock::time_point start = Clock::now();
  AnimationJobOutcome outcome = RenderFrames();
  outcome.Seconds = SecondsSince(start);
  if (finished_) finished_(outcome);
}

AnimationJobOutcome AnimationRenderJob::RenderFrames() {
  AnimationJobOutcome outcome;
  const std::string size =
      std::to_string(settings_.Width) + " x " + std::to_string(settings_.Height) + " pixels";
  FrameRenderer renderer;
  std::string error;
  if (!renderer.Make(settings_, error)) {
    outcome.Result = IoResult::Failure(0, error);
    return outcome;
  }
  AnimationJobStatus status;
  status.Frames = frames_.Frames();
  double renderSeconds = 0;
  Clock::time_point lastReport{};
  const auto report = [&](double share) {
    status.Share = share;
    if (status.Rendered > 0) {
      const double perFrame = renderSeconds / double(status.Rendered);
      const double left = perFrame * (double(status.Frames - status.Rendered) - share);
      status.SecondsLeft = left > 0 ? left : 0;
    }
    if (progress_) progress_(status);
  };
  renderer.Host().QuitRequested = [this] { return cancelled_.load(); };
  renderer.Host().OnProgress = [&](uint64_t covered, uint64_t total) {
    const Clock::time_point now = Clock::now();
    if (total == 0 || now - lastReport < std::chrono::milliseconds(100)) return;
    lastReport = now;
    report(double(covered) / double(total));
  };

  std::atomic<int64_t> written{0};
  {
    FrameWriter writer;  // finishes the frame it writes before the job ends
    for (int64_t frame = 0; frame < status.Frames && !cancelled_; ++frame) {
      const Clock::time_point frameStart = Clock::now();
      try {
        if (!frames_.Render(frame, renderer)) break;  // cancelled: the frame is not written
        const IoResult queued = frames_.Write(frame, renderer, writer, [&written] { ++written; });
        if (!queued) {
          outcome.Result = queued;
          break;
        }
      } catch (const std::bad_alloc&) {
        outcome.Result = IoResult::Failure(0, "not enough memory to render " + size);
        break;
      }
      renderSeconds += SecondsSince(frameStart);
      ++status.Rendered;
      report(0);
    }
    const IoResult finished = writer.Finish();
    if (outcome.Result && !finished) outcome.Result = finished;
  }
  outcome.Written = written;
  outcome.Cancelled = cancelled_ && outcome.Result && outcome.Written < status.Frames;
  return outcome;
}

}  // namespace vexalon
