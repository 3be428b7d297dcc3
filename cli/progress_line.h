// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace vexalon {

// The share done of a long run on a terminal's line, rewritten: "Rendering...  42%".
class ProgressLine {
 public:
  ProgressLine(bool enabled, std::string doing) : enabled_(enabled), doing_(std::move(doing)) {}
  void Show(uint64_t done, uint64_t total) {
    if (!enabled_ || total == 0) return;
    std::fprintf(stderr, "\r%s %3d%%", doing_.c_str(), int(done * 100 / total));
    shown_ = true;
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", int(doing_.size()) + 5, "");
    shown_ = false;
  }

 private:
  bool enabled_;
  std::string doing_;
  bool shown_ = false;
};

}  // namespace vexalon
