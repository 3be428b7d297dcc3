// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace vexalon {

// A render's progress handed on at most every 100 ms: the renderers report between samples,
// millions of times a picture, and a display must cost nothing against them.
class ProgressThrottle {
 public:
  using Report = std::function<void(uint64_t done, uint64_t total)>;

  explicit ProgressThrottle(Report report)
      : report_(std::move(report)), last_(std::chrono::steady_clock::now()) {}

  void operator()(uint64_t done, uint64_t total) {
    if (!report_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    report_(done, total);
  }

 private:
  Report report_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace vexalon
