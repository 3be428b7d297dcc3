// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace vexalon {

// A duration as both programs show it, in two or three figures: "0.34 s", "2.5 s", "50 s",
// "1 min 18 s", "2 h 5 min".
std::string DurationText(double seconds);

// The seconds from `start` until now, on the clock every run's times are taken with.
double SecondsSince(std::chrono::steady_clock::time_point start);

// The time left of a long job, shown so that it does not jump: between estimates it counts down
// with the clock, and each new estimate moves it a part of the way. The first estimate is taken
// as it is.
class TimeLeftEstimate {
 public:
  // A new estimate of the seconds left, made `now` seconds after some fixed start; returns the
  // seconds to show.
  double Update(double estimate, double now);
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  double shown_ = 0;
  double at_ = 0;
};

}  // namespace vexalon
