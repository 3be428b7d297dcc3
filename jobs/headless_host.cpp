// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/headless_host.h"

#include <algorithm>

namespace vexalon {

HeadlessHost::HeadlessHost(IndexedImage& image) : image_(image), surface_(image) {}

void HeadlessHost::ClearImage() {
  image_.Clear();
  covered_ = 0;
}

void HeadlessHost::DispatchPendingEvents() {
  if (OnProgress) OnProgress(covered_, uint64_t(image_.Width()) * uint64_t(image_.Height()));
}

void HeadlessHost::SetPixel(int column, int row, uint8_t index) {
  surface_.SetPixel(column, row, index);
  ++covered_;
}

void HeadlessHost::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  surface_.FillBlock(left, top, right, bottom, index);
  const int64_t width = std::min(right, image_.Width()) - std::max(left, 0);
  const int64_t height = std::min(bottom, image_.Height()) - std::max(top, 0);
  if (width > 0 && height > 0) covered_ += uint64_t(width * height);
}

int HeadlessHost::ReadBack(int column, int row) const {
  return surface_.ReadBack(column, row);
}

}  // namespace vexalon
