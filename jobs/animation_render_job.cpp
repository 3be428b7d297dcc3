// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_render_job.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "engine/evaluation_pool.h"
#include "jobs/frame_writer.h"
#include "jobs/smooth_file.h"
#include "jobs/smooth_renderer.h"

namespace vexalon {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A renderer's progress as the share done, handed to `report` at most every 100 ms.
template <typename Handler>
std::function<void(uint64_t, uint64_t)> Throttled(Handler report) {
  return [report, lastReport = Clock::time_point{}](uint64_t done, uint64_t total) mutable {
    const Clock::time_point now = Clock::now();
    if (total == 0 || now - lastReport < std::chrono::milliseconds(100)) return;
    lastReport = now;
    report(double(done) / double(total));
  };
}

}  // namespace

AnimationRenderJob::AnimationRenderJob(AnimationFrames frames, FrameSettings settings,
                                       int supersample, Progress progress, Finished finished)
    : frames_(std::move(frames)),
      settings_(std::move(settings)),
      supersample_(supersample),
      progress_(std::move(progress)),
      finished_(std::move(finished)),
      thread_([this] { Run(); }) {}

AnimationRenderJob::~AnimationRenderJob() {
  Cancel();
  thread_.join();
}

void AnimationRenderJob::Run() {
  const Clock::time_point start = Clock::now();
  AnimationJobOutcome outcome = supersample_ > 0 ? RenderSmoothFrames() : RenderFrames();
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
  const auto report = [&](double share) { Report(status, renderSeconds, share); };
  renderer.Host().QuitRequested = [this] { return cancelled_.load(); };
  renderer.Host().OnProgress = Throttled(report);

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

// Each smooth frame is written as it renders; a stopped one leaves no file.
AnimationJobOutcome AnimationRenderJob::RenderSmoothFrames() {
  AnimationJobOutcome outcome;
  SmoothPictureSettings smooth;
  smooth.Width = settings_.Width;
  smooth.Height = settings_.Height;
  smooth.Samples = supersample_;
  smooth.Table = settings_.Table;
  smooth.EdgeTrace = settings_.EdgeTrace;
  smooth.MinSubdivision = settings_.MinSubdivision;
  std::string error;
  if (!CheckSmoothSize(smooth.Width, smooth.Height, smooth.Samples, error)) {
    outcome.Result = IoResult::Failure(0, error);
    return outcome;
  }
  AnimationJobStatus status;
  status.Frames = frames_.Frames();
  double renderSeconds = 0;
  EvaluationPool pool(settings_.Threads > 0 ? settings_.Threads : EvaluationPool::DefaultThreads());
  SmoothRenderer renderer(pool);
  renderer.QuitRequested = [this] { return cancelled_.load(); };
  renderer.OnProgress = Throttled([&](double share) { Report(status, renderSeconds, share); });
  for (int64_t frame = 0; frame < status.Frames && !cancelled_; ++frame) {
    const Clock::time_point frameStart = Clock::now();
    SmoothWriteResult result;
    try {
      result = frames_.WriteSmooth(frame, renderer, smooth);
    } catch (const std::bad_alloc&) {
      outcome.Result =
          IoResult::Failure(0, "not enough memory to render " + std::to_string(smooth.Width) +
                                   " x " + std::to_string(smooth.Height) + " pixels");
      break;
    }
    if (result.Stopped) break;
    if (!result.Written) {
      outcome.Result = result.Written;
      break;
    }
    renderSeconds += SecondsSince(frameStart);
    ++outcome.Written;
    ++status.Rendered;
    Report(status, renderSeconds, 0);
  }
  outcome.Cancelled = cancelled_ && outcome.Result && outcome.Written < status.Frames;
  return outcome;
}

}  // namespace vexalon
