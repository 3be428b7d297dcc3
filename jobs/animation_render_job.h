// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "common/io_result.h"
#include "jobs/animation_frames.h"
#include "jobs/render_settings.h"
#include "jobs/video_formats.h"

namespace vexalon {

// A video of the frames (jobs/video_encoder.h), instead of their files or beside them.
struct AnimationVideo {
  std::string Path;  // empty: no video, the frames' files alone
  VideoSettings Settings;
  bool FrameFiles = false;  // the frames' files too, by the frames' pattern
};

// How far a background animation render is.
struct AnimationJobStatus {
  int64_t Rendered = 0;     // frames rendered; their files are written or being written
  int64_t Frames = 0;       // the animation's frames
  double Share = 0;         // of the frame being rendered, 0 to 1
  double SecondsLeft = -1;  // estimated from the frames rendered so far; -1 before the first
  bool Finishing = false;   // every frame is rendered, and ffmpeg finishes the video
};

// How it ended: every frame written, cancelled, or failed with a message.
struct AnimationJobOutcome {
  bool Cancelled = false;
  int64_t Written = 0;        // frame files written, each complete; or frames of the video
  bool VideoWritten = false;  // the video is in its place
  IoResult Result;
  double Seconds = 0;
};

// Renders every frame of an animation on a thread of its own, frame after frame through the
// frames' one render and write. A cancelled job leaves the files finished so far and no part
// of the frame it was rendering; of a video, nothing.
class AnimationRenderJob {
 public:
  // Both are called on the job's thread.
  using Progress = std::function<void(const AnimationJobStatus&)>;
  using Finished = std::function<void(const AnimationJobOutcome&)>;

  // The frames of the settings (each with its frame's record): indexed, or smooth of N x N
  // samples a pixel, as vexalon-render --supersample N writes them.
  AnimationRenderJob(AnimationFrames frames, RenderSettings settings, Progress progress,
                     Finished finished);
  // The same into a video (and, with FrameFiles, the frames' files beside it).
  AnimationRenderJob(AnimationFrames frames, RenderSettings settings, AnimationVideo video,
                     Progress progress, Finished finished);
  ~AnimationRenderJob();  // cancels, then waits for the job's end
  AnimationRenderJob(const AnimationRenderJob&) = delete;
  AnimationRenderJob& operator=(const AnimationRenderJob&) = delete;

  // The job ends at the render's next poll.
  void Cancel() { cancelled_ = true; }

 private:
  void Run();
  AnimationJobOutcome RenderFrames();
  // The status after `share` of the next frame, with the time left from the frames so far.
  void Report(AnimationJobStatus& status, double renderSeconds, double share) const;

  const AnimationFrames frames_;
  const RenderSettings settings_;
  const AnimationVideo video_;
  const Progress progress_;
  const Finished finished_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace vexalon
