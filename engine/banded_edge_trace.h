// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"

namespace vexalon {

// The edge trace's picture a band of rows at a time, without the trace's flags for every pixel
// of the picture. In the trace's picture a pixel inside the interior of a rectangle the trace
// fills is 0, and every other pixel is the one it evaluates; whether a rectangle is filled, split
// or evaluated follows from the indices on its border alone. So each band decides the
// rectangles whose interiors reach into it, level by level from the whole picture down (each
// rectangle once, its decision kept while it reaches into later bands), then evaluates the
// band's pixels that no filled interior covers. Every batch is evaluated on the pool's workers.
class BandedEdgeTrace {
 public:
  // `background[n]`: whether a pixel of index n reads back as background.
  BandedEdgeTrace(const EvaluationContext& context, EvaluationPool* pool, EvaluatorPath path,
                  int width, int height, int minSubdivision,
                  const std::array<bool, 256>& background);

  // Rows top..top + rows - 1 into out (width indices a row), for bands from the top down. False
  // when the poll ended it; out is then incomplete.
  bool Rows(int top, int rows, uint8_t* out, const std::function<bool()>& poll);

 private:
  struct Rectangle {
    int Left, Top, Right, Bottom, Depth;
  };
  enum class Decision : uint8_t { EvaluateInterior, Split, FillBackground };

  static uint64_t Key(const Rectangle& r);
  // Evaluates the pixels (column, row) on the pool; false when the poll ended it.
  bool Evaluate(const std::vector<std::pair<int, int>>& pixels, std::vector<uint8_t>& indices,
                const std::function<bool()>& poll) const;
  // Decides every rectangle of the list not decided yet, from its border.
  bool DecideAll(const std::vector<Rectangle>& list, const std::function<bool()>& poll);

  // The index of a pixel evaluated for a decision, or -1: kept for the rows of the band and
  // those below it, so that no pixel of the band is evaluated twice.
  int Known(int column, int row) const;
  void Keep(int column, int row, uint8_t index);

  const EvaluationContext& context_;
  EvaluationPool* pool_;
  EvaluatorPath path_;
  int width_, height_, minSubdivision_;
  std::array<bool, 256> background_;
  std::unordered_map<uint64_t, std::pair<Rectangle, Decision>> decided_;
  int top_ = 0, end_ = 0;             // the band's rows
  std::vector<int16_t> bandIndices_;  // its pixels: index, -1 unknown, -2 listed for evaluation
  std::unordered_map<uint64_t, uint8_t> below_;  // pixels below the band
};

}  // namespace vexalon
