// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/edge_trace_renderer.h"
#include "engine/pixel_evaluator.h"
#include "engine/sample_source.h"
#include "engine/scan_renderer.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {

using testing::FakeHost;
using testing::Reference;
using testing::RecordingSurface;

// The default view with short rays, so that pictures render quickly.
ParameterRecord QuickParameters() {
  ParameterRecord p;
  SetDefaultParameters(p);
  p.Step = 40;
  p.FineStep = 4;
  p.MaxIterations = 8;
  return p;
}

TEST(PlainScanTest, BlockSizeOneSetsEveryPixelOnceColumnByColumn) {
  const ParameterRecord p = QuickParameters();
  const int width = 24, height = 18;
  const EvaluationContext c = MakeEvaluationContext(p, p, width, height);
  RecordingSurface surface(width, height);
  int polls = 0;
  SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
    RenderRun run{samples, surface, width, height, [&] { return ++polls > 0; }};
  ASSERT_TRUE(RunPlainScan(run, p));
  EXPECT_EQ(surface.Pixels(), Reference(p, width, height));
  ASSERT_EQ(surface.Calls().size(), std::size_t(width * height));
  EXPECT_EQ(polls, width * height);
  for (std::size_t n = 0; n < surface.Calls().size(); ++n) {
    const auto& call = surface.Calls()[n];
    EXPECT_FALSE(call.IsFill);
    EXPECT_EQ(call.Left, int(n) / height);
    EXPECT_EQ(call.Top, int(n) % height);
  }
}

TEST(PlainScanTest, BlocksStartAtTheirSampleAndCoverTheImage) {
  const struct {
    int width, height;
    uint8_t horizontal, vertical;
    std::vector<int> columns, rows;  // sample positions, rows counted from the top
  } cases[] = {
      {10, 4, 3, 1, {0, 3, 6, 9}, {0, 1, 2, 3}},
      {4, 20, 1, 8, {0, 1, 2, 3}, {0, 8, 16}},
      {7, 7, 32, 32, {0}, {0}},
      {9, 5, 2, 5, {0, 2, 4, 6, 8}, {0}},
  };
  for (const auto& t : cases) {
    ParameterRecord p = QuickParameters();
    p.HorizontalResolution = t.horizontal;
    p.VerticalResolution = t.vertical;
    const EvaluationContext c = MakeEvaluationContext(p, p, t.width, t.height);
    RecordingSurface surface(t.width, t.height);
    SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
    RenderRun run{samples, surface, t.width, t.height, [] { return true; }};
    ASSERT_TRUE(RunPlainScan(run, p));

    std::set<int> columns, rows;
    for (const auto& call : surface.Calls()) {
      EXPECT_TRUE(call.IsFill);
      EXPECT_EQ(call.Right - call.Left, t.horizontal);
      EXPECT_EQ(call.Bottom - call.Top, t.vertical);
      columns.insert(call.Left);
      rows.insert(call.Top);
      // The block carries the index of its top-left pixel's sample.
      EXPECT_EQ(call.Index, EvaluatePixel(c, call.Left, t.height - 1 - call.Top));
    }
    EXPECT_EQ(std::vector<int>(columns.begin(), columns.end()), t.columns);
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), t.rows);
    EXPECT_EQ(surface.Calls().size(), t.columns.size() * t.rows.size());
  }
}

// The scan of an image taller than a multiple of the block starts at the top
// row: evaluator rows height-1, height-1-8, ...
TEST(PlainScanTest, VerticalBlocksSampleFromTheTopRow) {
  ParameterRecord p = QuickParameters();
  p.VerticalResolution = 8;
  const EvaluationContext c = MakeEvaluationContext(p, p, 1, 20);
  RecordingSurface surface(1, 20);
  SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
    RenderRun run{samples, surface, 1, 20, [] { return true; }};
  ASSERT_TRUE(RunPlainScan(run, p));
  for (int row = 0; row < 20; ++row)
    EXPECT_EQ(surface.At(0, row), EvaluatePixel(c, 0, 19 - (row / 8) * 8)) << row;
}

TEST(PlainScanTest, PollEndsTheRunAtOnce) {
  const ParameterRecord p = QuickParameters();
  const EvaluationContext c = MakeEvaluationContext(p, p, 8, 8);
  RecordingSurface surface(8, 8);
  int polls = 0;
  SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
    RenderRun run{samples, surface, 8, 8, [&] { return ++polls < 5; }};
  EXPECT_FALSE(RunPlainScan(run, p));
  EXPECT_EQ(surface.Calls().size(), 5u);
}

struct TraceResult {
  RecordingSurface surface;
  bool finished;
};

TraceResult Trace(const ParameterRecord& p, int width, int height, int minSubdivision,
                  std::function<int(uint8_t)> readBackMap = nullptr) {
  const EvaluationContext c = MakeEvaluationContext(p, p, width, height);
  TraceResult result{RecordingSurface(width, height), true};
  if (readBackMap) result.surface.SetReadBackMap(readBackMap);
  const uint16_t calculating = 1;
  SampleSource samples(c, nullptr, EvaluatorPath::Scalar);
  RenderRun run{samples, result.surface, width, height, [] { return true; }};
  RunEdgeTrace(run, minSubdivision, calculating);
  return result;
}

// Whatever the subdivision, every pixel the trace evaluates gets the same index
// as in the plain scan, no pixel is evaluated twice, and every other pixel is
// filled with background.
TEST(EdgeTraceTest, EvaluatedPixelsMatchTheScanAndTheRestIsBackground) {
  const int width = 61, height = 45;
  const ParameterRecord p = QuickParameters();
  const std::vector<uint8_t> reference = Reference(p, width, height);
  for (int minSubdivision = 1; minSubdivision <= 5; ++minSubdivision) {
    TraceResult t = Trace(p, width, height, minSubdivision);
    int evaluated = 0;
    for (int row = 0; row < height; ++row) {
      for (int x = 0; x < width; ++x) {
        const uint8_t expected = reference[std::size_t(row) * width + x];
        ASSERT_LE(t.surface.SetCount(x, row), 1) << x << "," << row;
        if (t.surface.SetCount(x, row) == 1) {
          ++evaluated;
          ASSERT_EQ(t.surface.At(x, row), expected) << x << "," << row;
        } else {
          ASSERT_EQ(t.surface.At(x, row), 0) << x << "," << row;
        }
      }
    }
    EXPECT_GE(evaluated, 2 * (width + height) - 4) << minSubdivision;
  }
}

TEST(EdgeTraceTest, AllBackgroundBorderAtDepthOneFillsTheWholeInterior) {
  // Every colour looks like the background colour: the image border decides.
  TraceResult t = Trace(QuickParameters(), 40, 30, 1, [](uint8_t) { return 0; });
  int evaluated = 0;
  for (const auto& call : t.surface.Calls()) evaluated += call.IsFill ? 0 : 1;
  EXPECT_EQ(evaluated, 2 * 40 + 2 * 30 - 4);
  const auto& last = t.surface.Calls().back();
  EXPECT_TRUE(last.IsFill);
  EXPECT_EQ(last.Index, 0);
  EXPECT_EQ(std::vector<int>({last.Left, last.Top, last.Right, last.Bottom}),
            std::vector<int>({1, 1, 39, 29}));
}

TEST(EdgeTraceTest, HigherMinimumSubdivisionSplitsBeforeFilling) {
  for (int minSubdivision = 1; minSubdivision <= 5; ++minSubdivision) {
    TraceResult t = Trace(QuickParameters(), 128, 128, minSubdivision, [](uint8_t) { return 0; });
    int largestFill = 0;
    for (const auto& call : t.surface.Calls())
      if (call.IsFill) largestFill = std::max(largestFill, call.Right - call.Left);
    // A fill at depth d spans about 128 / 2^(d-1) columns.
    EXPECT_LE(largestFill, 128 >> (minSubdivision - 1)) << minSubdivision;
    EXPECT_GE(largestFill, (128 >> (minSubdivision - 1)) - 2) << minSubdivision;
  }
}

TEST(EdgeTraceTest, SmallOrSurfaceOnlyImagesAreEvaluatedLikeTheScan) {
  // Zoomed into the surface: no background anywhere, so nothing is filled.
  ParameterRecord inside = QuickParameters();
  inside.MinX = -0.05f;
  inside.MaxX = 0.05f;
  inside.MinY = -0.05f;
  inside.MaxY = 0.05f;
  const struct {
    ParameterRecord p;
    int width, height;
  } cases[] = {{inside, 33, 21}, {QuickParameters(), 5, 5}, {QuickParameters(), 5, 40}};
  for (const auto& t : cases) {
    TraceResult r = Trace(t.p, t.width, t.height, 1);
    EXPECT_EQ(r.surface.Pixels(), Reference(t.p, t.width, t.height)) << t.width;
  }
}

TEST(EdgeTraceTest, SinglePixelImageIsNeverEvaluated) {
  TraceResult t = Trace(QuickParameters(), 1, 1, 1);
  EXPECT_EQ(t.surface.At(0, 0), 255);
}

}  // namespace
}  // namespace vexalon
