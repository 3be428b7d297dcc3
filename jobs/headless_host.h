// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/calculation_control.h"
#include "image/image_surface.h"
#include "image/indexed_image.h"

namespace vexalon {

// A calculation host with no window: draws into an image and has no events to
// dispatch. Counts the pixels covered so far for a progress display.
class HeadlessHost : public CalculationHost, private RenderSurface {
 public:
  explicit HeadlessHost(IndexedImage& image);

  int ImageWidth() const override { return image_.Width(); }
  int ImageHeight() const override { return image_.Height(); }
  RenderSurface& Surface() override { return *this; }
  void ClearImage() override;
  void InvalidateDisplay() override {}
  bool QuitPending() override { return QuitRequested && QuitRequested(); }
  void DispatchPendingEvents() override;
  const std::atomic<bool>* StopFlag() override { return Stop; }

  // Called between samples with the pixels covered so far.
  std::function<void(uint64_t covered, uint64_t total)> OnProgress;
  // When set and true, the running calculation ends at its next poll.
  std::function<bool()> QuitRequested;
  // When set and true, the running calculation ends within one orbit.
  const std::atomic<bool>* Stop = nullptr;

 private:
  void SetPixel(int column, int row, uint8_t index) override;
  void FillBlock(int left, int top, int right, int bottom, uint8_t index) override;
  int ReadBack(int column, int row) const override;
  int ReadBackOf(uint8_t index) const override { return surface_.ReadBackOf(index); }

  IndexedImage& image_;
  ImageSurface surface_;
  uint64_t covered_ = 0;
};

}  // namespace vexalon
