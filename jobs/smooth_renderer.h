// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/parameter_record.h"
#include "engine/region_scan_renderer.h"
#include "image/indexed_image.h"

namespace vexalon {

// A smooth picture: N x N samples of the N-times indexed picture (the same record, block sizes
// and renderer) averaged into each output pixel (image/smooth_colour.h).
struct SmoothPictureSettings {
  int Width = 640;  // the smooth picture, in output pixels
  int Height = 480;
  int Samples = 2;  // N
  int Depth = 8;    // bits a component: 8 or 16
  ColorTable Table{};
  bool EdgeTrace = false;
  int MinSubdivision = 1;
  bool HasRegion = false;  // render only this rectangle of the picture, in output pixels
  PictureRegion Region;
};

// False with a message when N lies outside 1 to 8 or the N-times picture is over 65535 pixels
// on a side.
bool CheckSmoothSize(int width, int height, int samples, std::string& error);

// A band of rows of the smooth picture, coloured.
struct SmoothPiece {
  int FirstRow = 0;  // in the rendered picture (the region, with one)
  int Rows = 0;
  std::vector<uint8_t> Pixels;  // Rows rows, kept as TrueColourImage keeps them
};

// Where the pieces go: every piece once, from the top down, on one thread.
class SmoothOutput {
 public:
  virtual ~SmoothOutput() = default;
  virtual void Take(const SmoothPiece& piece) = 0;
};

// Renders smooth pictures with one pool. The samples are made in bands of output rows, never
// all at once (the edge trace's too: engine/banded_edge_trace.h); the colouring and encoding of one band run on every core
// while the next band renders. The bytes never depend on the pool's size.
class SmoothRenderer {
 public:
  explicit SmoothRenderer(EvaluationPool& pool) : pool_(pool) {}

  // False when QuitRequested stopped it (the output then has only some of the pieces). May
  // throw std::bad_alloc, and passes on what the output throws.
  bool Render(const ParameterRecord& record, const SmoothPictureSettings& settings,
              SmoothOutput& output);

  // Polled while it renders: true ends the render.
  std::function<bool()> QuitRequested;
  // When set and true, the render ends within one orbit.
  const std::atomic<bool>* Stop = nullptr;
  // Samples rendered so far, of all.
  std::function<void(uint64_t done, uint64_t total)> OnProgress;

 private:
  EvaluationPool& pool_;
};

}  // namespace vexalon
