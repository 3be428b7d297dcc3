// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/pixel_evaluator.h"
#include "engine/region_scan_renderer.h"
#include "engine/sample_source.h"
#include "engine/scan_renderer.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {

using testing::RecordingSurface;

ParameterRecord QuickParameters(uint8_t horizontal, uint8_t vertical) {
  ParameterRecord p;
  SetDefaultParameters(p);
  p.Step = 40;
  p.FineStep = 4;
  p.MaxIterations = 8;
  p.HorizontalResolution = horizontal;
  p.VerticalResolution = vertical;
  return p;
}

// Regions of a 31 x 23 picture: on and off the blocks' edges, cutting the last, clipped blocks.
const PictureRegion kRegions[] = {
    {0, 0, 31, 23}, {0, 0, 16, 12}, {16, 0, 15, 12}, {0, 12, 31, 11}, {7, 5, 11, 13},
    {30, 22, 1, 1}, {1, 1, 1, 1},   {29, 0, 2, 23},  {4, 20, 27, 3},
};

TEST(RegionScanTest, EveryPixelIsTheWholeScansWhateverTheBlocks) {
  const int width = 31, height = 23;
  EvaluationPool pool(3);
  const struct { uint8_t horizontal, vertical; } blocks[] = {{1, 1}, {3, 3}, {2, 5}, {32, 32}};
  for (const auto& b : blocks) {
    const ParameterRecord p = QuickParameters(b.horizontal, b.vertical);
    const EvaluationContext c = MakeEvaluationContext(p, p, width, height);
    RecordingSurface whole(width, height);
    SampleSource wholeSamples(c, nullptr, EvaluatorPath::Scalar);
    ASSERT_TRUE(RunPlainScan({wholeSamples, whole, width, height, [] { return true; }}, p));
    for (const PictureRegion& r : kRegions) {
      SCOPED_TRACE(::testing::Message()
                   << int(b.horizontal) << "x" << int(b.vertical) << " blocks, region " << r.Left
                   << "," << r.Top << "," << r.Width << "," << r.Height);
      RecordingSurface tile(r.Width, r.Height);
      SampleSource samples(c, &pool, EvaluatorPath::Vector);
      ASSERT_TRUE(RunRegionScan({samples, tile, width, height, [] { return true; }}, p, r));
      for (int row = 0; row < r.Height; ++row) {
        for (int column = 0; column < r.Width; ++column) {
          ASSERT_EQ(tile.At(column, row), whole.At(r.Left + column, r.Top + row))
              << "at " << column << "," << row;
        }
      }
    }
  }
}

TEST(RegionScanTest, PollEndsTheRun) {
  const ParameterRecord p = QuickParameters(1, 1);
  const EvaluationContext c = MakeEvaluationContext(p, p, 20, 20);
  RecordingSurface tile(5, 5);
  SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
  int polls = 0;
  EXPECT_FALSE(RunRegionScan({samples, tile, 20, 20, [&] { return ++polls < 3; }}, p,
                             PictureRegion{5, 5, 5, 5}));
  EXPECT_EQ(tile.Calls().size(), 3u);
}

}  // namespace
}  // namespace vexalon
