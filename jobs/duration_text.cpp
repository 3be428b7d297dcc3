// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/duration_text.h"

#include <cmath>
#include <cstdio>

namespace vexalon {

namespace {

// The share of the gap to a new estimate that the shown time left closes at once.
constexpr double kEstimateWeight = 0.3;

}  // namespace

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string DurationText(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // a NaN too
  char text[64];
  if (seconds < 0.995) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
  }
  if (seconds < 9.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  const long long whole = std::llround(seconds);
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
  } else {
    const long long minutes = std::llround(seconds / 60);
    std::snprintf(text, sizeof text, "%lld h %lld min", minutes / 60, minutes % 60);
  }
  return text;
}

double TimeLeftEstimate::Update(double estimate, double now) {
  if (!(estimate > 0)) estimate = 0;
  if (!started_) {
    started_ = true;
    shown_ = estimate;
  } else {
    const double counted = shown_ - (now - at_);
    shown_ = counted + kEstimateWeight * (estimate - counted);
    if (shown_ < 0) shown_ = 0;
  }
  at_ = now;
  return shown_;
}

}  // namespace vexalon
