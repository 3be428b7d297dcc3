// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/frame_progress.h"

#include <cstdio>

namespace vexalon {

FrameProgress::FrameProgress(bool terminal, int64_t frames)
    : terminal_(terminal), frames_(frames), start_(std::chrono::steady_clock::now()) {}

double FrameProgress::Elapsed() const {
  return SecondsSince(start_);
}

double FrameProgress::SecondsLeft() const {
  if (rendered_ == 0) return -1;
  return renderSeconds_ / double(rendered_) * double(frames_ - done_);
}

void FrameProgress::ShowStatus(int percent) {
  std::string line = "Frame " + std::to_string(done_ + 1) + " of " + std::to_string(frames_) +
                     " (number " + std::to_string(current_) + "): " + std::to_string(percent) + "%";
  if (lastSeconds_ >= 0) line += ", last frame " + DurationText(lastSeconds_);
  const double left = SecondsLeft();
  if (left >= 0) {  // the share of this frame done counts as done
    const double average = renderSeconds_ / double(rendered_);
    const double remaining = left - average * percent / 100.0;
    line += ", about " + DurationText(remaining > 0 ? remaining : 0) + " left";
  }
  std::fprintf(stderr, "\r%-78s", line.c_str());
  shown_ = true;
}

void FrameProgress::Start(int64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = number;
  if (terminal_) ShowStatus(0);
}

void FrameProgress::Pixels(uint64_t covered, uint64_t total) {
  if (!terminal_ || total == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ShowStatus(int(covered * 100 / total));
}

int64_t FrameProgress::Rendered(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++rendered_;
  renderSeconds_ += seconds;
  lastSeconds_ = seconds;
  return ++done_;
}

void FrameProgress::Written(int64_t number, int64_t place, double seconds,
                            const std::string& path) {
  if (terminal_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = "Frame " + std::to_string(number) + " rendered in " + DurationText(seconds) +
                     ", written to " + path + " (" + std::to_string(place) + " of " +
                     std::to_string(frames_);
  const double left = renderSeconds_ / double(rendered_) * double(frames_ - place);
  if (place < frames_) line += ", about " + DurationText(left) + " left";
  std::fprintf(stderr, "%s)\n", line.c_str());
}

void FrameProgress::Skipped(int64_t number, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  ++skipped_;
  if (!terminal_) {
    std::fprintf(stderr, "Frame %lld skipped: %s exists (%lld of %lld)\n", (long long)number,
                 path.c_str(), (long long)done_, (long long)frames_);
  }
}

void FrameProgress::ClearLine() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) std::fprintf(stderr, "\r%78s\r", "");
  shown_ = false;
}

void FrameProgress::Note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!terminal_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  std::fprintf(stderr, "\r%-78s", text.c_str());
  shown_ = true;
}

void FrameProgress::Finish(int width, int height) {
  ClearLine();
  std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(stderr, "Rendered %lld of %lld frames of %d x %d in %s", (long long)rendered_,
               (long long)frames_, width, height, DurationText(Elapsed()).c_str());
  if (skipped_ > 0) std::fprintf(stderr, ", %lld skipped as they exist", (long long)skipped_);
  std::fputc('\n', stderr);
}

}  // namespace vexalon
