// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "jobs/duration_text.h"

namespace vexalon {

// What an animation run tells its user on the standard error. On a terminal one line that is
// rewritten: the frame, its share done, the last frame's time and an estimate of the time left.
// Elsewhere (a log file, a batch job) one line per finished or skipped frame.
class FrameProgress {
 public:
  FrameProgress(bool terminal, int64_t frames);

  // Frame `number` starts rendering.
  void Start(int64_t number);
  // Pixels covered so far of the frame being rendered (the render reports at most every 100 ms).
  void Pixels(uint64_t covered, uint64_t total);
  // The frame rendered in `seconds`; its file is being written. Returns its place in the run,
  // from 1.
  int64_t Rendered(double seconds);
  // Its file is written (called from the writing thread).
  void Written(int64_t number, int64_t place, double seconds, const std::string& path);
  void Skipped(int64_t number, const std::string& path);
  // Clears the terminal's line; then the run's summary.
  void Finish(int width, int height);
  // Clears the terminal's line before a message.
  void ClearLine();
  // What the run does now, after its frames (say, ffmpeg finishing the video): on a terminal
  // the rewritten line, elsewhere a line of its own.
  void Note(const std::string& text);

 private:
  double Elapsed() const;
  // Seconds left for the frames not yet started, from the time spent on those rendered so far.
  double SecondsLeft() const;
  void ShowStatus(int percent);

  const bool terminal_;
  const int64_t frames_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  int64_t done_ = 0;      // rendered or skipped
  int64_t rendered_ = 0;  // rendered
  double renderSeconds_ = 0;
  double lastSeconds_ = -1;
  int64_t current_ = 0;
  int64_t skipped_ = 0;
  bool shown_ = false;
};

}  // namespace vexalon
