// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace vexalon {

// A file name with one frame number in it, written as in printf: "%d" or "%0Wd" (W from 1 to
// 99, no leading zero), say "frames/f_%04d.png". "%%" stands for one "%"; any other "%" is a
// mistake.
class FramePattern {
 public:
  // What is wrong with a text that is no pattern, so that each program can say it in its words.
  enum class Fault { None, BadPercent, TwoNumbers, NoNumber };

  // Returns false with a message in `error` unless the text holds exactly one frame number.
  bool Parse(const std::string& text, std::string& error);
  // The fault of the last text Parse refused; None after one it took.
  Fault LastFault() const { return fault_; }

  // The file name of a frame: the number in decimal, padded with zeros to the width.
  std::string FileName(int64_t frame) const;

  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string before_;
  std::string after_;
  int width_ = 0;
  Fault fault_ = Fault::None;
};

}  // namespace vexalon
