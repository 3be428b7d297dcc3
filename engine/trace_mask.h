// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexalon {

// One entry per pixel of an edge-trace run, shared by the renderer and the
// workers that trace ahead of it. Flags are only ever added; a pixel's index is
// the same whoever evaluates it, so adding it twice changes nothing.
class TraceMask {
 public:
  static constexpr uint16_t kIndexBits = 0xFF;
  static constexpr uint16_t kKnown = 0x100;   // the low bits hold the pixel's index
  static constexpr uint16_t kDrawn = 0x200;   // the trace has evaluated and drawn it
  static constexpr uint16_t kListed = 0x400;  // waits in a list to be evaluated ahead

  // `shared`: other threads add flags too (otherwise plain stores do).
  TraceMask(int width, int height, bool shared)
      : width_(width),
        shared_(shared),
        cells_(std::make_unique<std::atomic<uint16_t>[]>(std::size_t(width) * height)) {}

  uint16_t Get(int column, int row) const {
    return cells_[Offset(column, row)].load(std::memory_order_relaxed);
  }

  void Add(int column, int row, uint16_t flags) {
    std::atomic<uint16_t>& cell = cells_[Offset(column, row)];
    if (shared_) {
      cell.fetch_or(flags, std::memory_order_relaxed);
    } else {
      cell.store(uint16_t(cell.load(std::memory_order_relaxed) | flags), std::memory_order_relaxed);
    }
  }

 private:
  std::size_t Offset(int column, int row) const { return std::size_t(row) * width_ + column; }

  const int width_;
  const bool shared_;
  std::unique_ptr<std::atomic<uint16_t>[]> cells_;
};

}  // namespace vexalon
