// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/frame_pattern.h"

namespace vexalon {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the conversion that starts at text[at] == '%': "%d" or "%0Wd". Returns the index after
// it, or 0 when it is none of these.
std::size_t ReadConversion(const std::string& text, std::size_t at, int& width) {
  std::size_t next = at + 1;
  width = 0;
  if (next < text.size() && text[next] == '0') {
    ++next;
    const std::size_t digits = next;
    while (next < text.size() && IsDigit(text[next]) && next - digits < 3) {
      width = width * 10 + (text[next] - '0');
      ++next;
    }
    const std::size_t count = next - digits;
    if (count == 0 || count > 2 || text[digits] == '0') return 0;
  }
  if (next >= text.size() || text[next] != 'd') return 0;
  return next + 1;
}

}  // namespace

bool FramePattern::Parse(const std::string& text, std::string& error) {
  std::string before, after;
  bool found = false;
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::string& part = found ? after : before;
    if (text[at] != '%') {
      part += text[at++];
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '%') {
      part += '%';
      at += 2;
      continue;
    }
    const std::size_t end = ReadConversion(text, at, width);
    if (end == 0) {
      fault_ = Fault::BadPercent;
      error = "bad file name pattern '" + text +
              "': write the frame number as %d or %0Wd (say %04d), and a % sign as %%";
      return false;
    }
    if (found) {
      fault_ = Fault::TwoNumbers;
      error = "bad file name pattern '" + text + "': it holds more than one frame number";
      return false;
    }
    found = true;
    width_ = width;
    at = end;
  }
  if (!found) {
    fault_ = Fault::NoNumber;
    error = "bad file name pattern '" + text + "': it needs the frame number as %d or %0Wd";
    return false;
  }
  fault_ = Fault::None;
  text_ = text;
  before_ = before;
  after_ = after;
  return true;
}

std::string FramePattern::FileName(int64_t frame) const {
  std::string number = std::to_string(frame);
  if (int(number.size()) < width_) number.insert(0, std::size_t(width_) - number.size(), '0');
  return before_ + number + after_;
}

}  // namespace vexalon
