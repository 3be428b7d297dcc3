// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/pixel_evaluator.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {

using testing::FakeHost;
using testing::Reference;

void MakeQuick(ParameterRecord& p) {
  p.Step = 40;
  p.FineStep = 4;
  p.MaxIterations = 8;
}

class CalculationTest : public ::testing::TestWithParam<int> {
 protected:
  CalculationTest() : host(16, 12), control(host) {
    MakeQuick(control.FractalParameters);
    control.UpdateWorkParameters();
    control.EdgeTrace = static_cast<uint16_t>(GetParam());
  }
  FakeHost host;
  CalculationControl control;
};

TEST_P(CalculationTest, FinishedRunClearsTheFlagAndRefreshesWorkParameters) {
  control.CmCalculate();
  EXPECT_EQ(control.Calculating, 0);
  EXPECT_TRUE(SameParameters(control.WorkParameters, control.FractalParameters));
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.invalidations, 1);
  if (!control.EdgeTrace) {
    EXPECT_EQ(host.surface.Pixels(), Reference(control.FractalParameters, 16, 12));
  }
}

TEST_P(CalculationTest, CommandDuringTheRunStopsItWithinOneSample) {
  int samplesAtStop = -1;
  host.onDispatch = [&] {
    EXPECT_EQ(control.Calculating, 1);
    if (host.dispatches == 20) {
      samplesAtStop = int(host.surface.Calls().size());
      control.CmCalculate();  // "Stop calculation!"
    }
  };
  control.CmCalculate();
  EXPECT_EQ(control.Calculating, 0);
  EXPECT_EQ(host.dispatches, 20);
  EXPECT_EQ(int(host.surface.Calls().size()), samplesAtStop);  // nothing drawn after the stop
  EXPECT_TRUE(SameParameters(control.WorkParameters, control.FractalParameters));
  // The part drawn so far stays; the rest is still cleared.
  int cleared = 0;
  for (uint8_t n : host.surface.Pixels()) cleared += n == 255;
  EXPECT_GT(cleared, 0);
}

TEST_P(CalculationTest, QuitEndsTheRunAtTheNextPoll) {
  host.onDispatch = [&] {
    if (host.dispatches == 3) host.quit = true;
  };
  control.CmCalculate();
  EXPECT_EQ(control.Calculating, 0);
  EXPECT_EQ(host.dispatches, 3);
}

// The stop flag, set from another thread, ends the run at the next sample: the run is over
// and says it was stopped, and the next one runs to its end.
TEST_P(CalculationTest, TheStopFlagEndsTheRunAsStopped) {
  std::atomic<bool> stop{false};
  host.stopFlag = &stop;
  host.onDispatch = [&] {
    if (host.dispatches == 10) stop = true;
  };
  EXPECT_FALSE(control.Start());
  EXPECT_EQ(control.Calculating, 0);
  EXPECT_EQ(host.dispatches, 10);
  stop = false;
  host.onDispatch = nullptr;
  EXPECT_TRUE(control.Start());
  if (!control.EdgeTrace) {
    EXPECT_EQ(host.surface.Pixels(), Reference(control.FractalParameters, 16, 12));
  }
}

INSTANTIATE_TEST_SUITE_P(PlainScanAndEdgeTrace, CalculationTest, ::testing::Values(0, 1));

TEST(CalculationControlTest, StartsWithDefaultsAndEqualRecords) {
  FakeHost host(4, 4);
  CalculationControl control(host);
  ParameterRecord defaults;
  SetDefaultParameters(defaults);
  EXPECT_TRUE(SameParameters(control.FractalParameters, defaults));
  EXPECT_TRUE(SameParameters(control.WorkParameters, defaults));
  EXPECT_EQ(control.Calculating, 0);
  EXPECT_EQ(control.EdgeTrace, 0);
  EXPECT_EQ(control.MinSubdivision, 1);
}

// A run reads WorkParameters as the last refresh left them, not edits made since.
TEST(CalculationControlTest, StartUsesWorkParametersUnrefreshed) {
  FakeHost host(8, 6);
  CalculationControl control(host);
  MakeQuick(control.FractalParameters);
  control.UpdateWorkParameters();
  const ParameterRecord committed = control.FractalParameters;
  control.FractalParameters.MaxIterations = 3;  // not committed
  control.WorkParameters.MaxIterations = committed.MaxIterations;
  control.CmCalculate();
  ParameterRecord expected = committed;
  const EvaluationContext c = MakeEvaluationContext(control.FractalParameters, expected, 8, 6);
  for (int row = 0; row < 6; ++row)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(host.surface.At(x, row), EvaluatePixel(c, x, 5 - row));
}

}  // namespace
}  // namespace vexalon

namespace vexalon {
namespace {

// The command-line tool's own start and stop: Start tells a finished picture from a stopped
// one, and Stop does nothing when nothing runs.
TEST(CalculationControlTest, StartSaysWhetherThePictureIsComplete) {
  FakeHost host(16, 12);
  CalculationControl control(host);
  MakeQuick(control.FractalParameters);
  control.UpdateWorkParameters();
  control.Stop();
  EXPECT_EQ(host.clears, 0);
  EXPECT_TRUE(control.Start());
  EXPECT_EQ(host.surface.Pixels(), Reference(control.FractalParameters, 16, 12));
  const int before = host.dispatches;
  host.onDispatch = [&] {
    if (host.dispatches == before + 10) control.Stop();
  };
  EXPECT_FALSE(control.Start());
  EXPECT_EQ(control.Calculating, 0);
  host.onDispatch = nullptr;
  host.quit = true;
  EXPECT_FALSE(control.Start());
}

// A region of a larger picture, calculated by the control itself: the whole picture's pixels,
// whatever the block sizes; and a region that does not fit is refused before anything runs.
TEST(CalculationControlTest, ARegionGetsTheWholePicturesPixels) {
  const int width = 31, height = 23;
  const PictureRegion regions[] = {{0, 0, 31, 23}, {7, 5, 11, 13}, {30, 22, 1, 1}, {4, 20, 27, 3}};
  for (const uint8_t blocks : {uint8_t(1), uint8_t(3)}) {
    ParameterRecord p;
    SetDefaultParameters(p);
    MakeQuick(p);
    p.HorizontalResolution = blocks;
    p.VerticalResolution = uint8_t(blocks + 1);
    const std::vector<uint8_t> whole = testing::RenderPicture(p, width, height, {});
    for (const PictureRegion& r : regions) {
      FakeHost host(r.Width, r.Height);
      CalculationControl control(host);
      control.FractalParameters = p;
      control.UpdateWorkParameters();
      control.SetRegion(width, height, r);
      ASSERT_TRUE(control.Start());
      const std::vector<uint8_t> tile = host.surface.Pixels();
      for (int row = 0; row < r.Height; ++row) {
        for (int column = 0; column < r.Width; ++column) {
          ASSERT_EQ(tile[std::size_t(row * r.Width + column)],
                    whole[std::size_t((r.Top + row) * width + r.Left + column)])
              << int(blocks) << " blocks, region " << r.Left << "," << r.Top << " at " << column
              << "," << row;
        }
      }
    }
  }
  FakeHost host(10, 10);
  CalculationControl control(host);
  EXPECT_THROW(control.SetRegion(20, 20, {0, 0, 10, 9}), std::invalid_argument);  // not the image
  EXPECT_THROW(control.SetRegion(20, 20, {11, 0, 10, 10}), std::invalid_argument);
  EXPECT_THROW(control.SetRegion(20, 20, {0, -1, 10, 10}), std::invalid_argument);
  EXPECT_EQ(host.clears, 0);
}

}  // namespace
}  // namespace vexalon
