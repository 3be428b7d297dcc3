// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "engine/render_surface.h"

namespace vexalon::testing {

// The index of every pixel, evaluated one by one, rows from the top: what the
// plain scan with block size 1 must produce.
inline std::vector<uint8_t> Reference(const ParameterRecord& p, int width, int height) {
  const EvaluationContext c = MakeEvaluationContext(p, p, width, height);
  std::vector<uint8_t> pixels(std::size_t(width) * height);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      pixels[std::size_t(row) * width + x] = uint8_t(EvaluatePixel(c, x, height - 1 - row));
  return pixels;
}

// An image of indices that records how it was drawn.
class RecordingSurface : public RenderSurface {
 public:
  RecordingSurface(int width, int height)
      : width_(width),
        height_(height),
        pixels_(std::size_t(width) * height, 255),
        setCount_(pixels_.size(), 0) {}

  struct Call {
    bool IsFill;
    int Left, Top, Right, Bottom;
    uint8_t Index;
  };

  void SetPixel(int column, int row, uint8_t index) override {
    calls_.push_back({false, column, row, column + 1, row + 1, index});
    if (Inside(column, row)) {
      pixels_[Offset(column, row)] = index;
      ++setCount_[Offset(column, row)];
    }
  }
  void FillBlock(int left, int top, int right, int bottom, uint8_t index) override {
    calls_.push_back({true, left, top, right, bottom, index});
    for (int row = top; row < bottom; ++row)
      for (int column = left; column < right; ++column)
        if (Inside(column, row)) pixels_[Offset(column, row)] = index;
  }
  int ReadBack(int column, int row) const override {
    const uint8_t index = pixels_[Offset(column, row)];
    return readBackMap_ ? readBackMap_(index) : index;
  }

  int ReadBackOf(uint8_t index) const override {
    return readBackMap_ ? readBackMap_(index) : index;
  }

  void Clear() { std::fill(pixels_.begin(), pixels_.end(), uint8_t{255}); }
  void SetReadBackMap(std::function<int(uint8_t)> map) { readBackMap_ = std::move(map); }

  uint8_t At(int column, int row) const { return pixels_[Offset(column, row)]; }
  int SetCount(int column, int row) const { return setCount_[Offset(column, row)]; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  const std::vector<Call>& Calls() const { return calls_; }
  void ForgetCalls() {
    calls_.clear();
    std::fill(setCount_.begin(), setCount_.end(), 0);
  }

 private:
  bool Inside(int column, int row) const {
    return column >= 0 && column < width_ && row >= 0 && row < height_;
  }
  std::size_t Offset(int column, int row) const { return std::size_t(row) * width_ + column; }

  int width_, height_;
  std::vector<uint8_t> pixels_;
  std::vector<int> setCount_;
  std::vector<Call> calls_;
  std::function<int(uint8_t)> readBackMap_;
};

// A window stand-in whose event dispatch runs a test's hook.
class FakeHost : public CalculationHost {
 public:
  FakeHost(int width, int height) : surface(width, height), width_(width), height_(height) {}

  int ImageWidth() const override { return width_; }
  int ImageHeight() const override { return height_; }
  RenderSurface& Surface() override { return surface; }
  void ClearImage() override {
    surface.Clear();
    ++clears;
  }
  void InvalidateDisplay() override { ++invalidations; }
  bool QuitPending() override { return quit; }
  void DispatchPendingEvents() override {
    ++dispatches;
    if (onDispatch) onDispatch();
  }
  const std::atomic<bool>* StopFlag() override { return stopFlag; }

  RecordingSurface surface;
  std::function<void()> onDispatch;
  bool quit = false;
  const std::atomic<bool>* stopFlag = nullptr;  // ends the run within one orbit once set
  int clears = 0, invalidations = 0, dispatches = 0;

 private:
  int width_, height_;
};

// How a test picture is calculated.
struct RenderSettings {
  uint16_t EdgeTrace = 0;
  uint16_t MinSubdivision = 1;
  EvaluationPool* Pool = nullptr;  // none: everything on the calling thread
  EvaluatorPath Path = EvaluatorPath::Vector;
};

// The picture a whole calculation of `p` draws, rows from the top.
inline std::vector<uint8_t> RenderPicture(const ParameterRecord& p, int width, int height,
                                          const RenderSettings& settings) {
  FakeHost host(width, height);
  CalculationControl control(host);
  control.FractalParameters = p;
  control.UpdateWorkParameters();
  control.EdgeTrace = settings.EdgeTrace;
  control.MinSubdivision = settings.MinSubdivision;
  control.Pool = settings.Pool;
  control.Path = settings.Path;
  control.CmCalculate();
  return host.surface.Pixels();
}

}  // namespace vexalon::testing
