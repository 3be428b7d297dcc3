// SPDX-License-Identifier: GPL-3.0-or-later
// The edge trace worked out ahead by the workers must draw exactly what the trace
// draws alone: the same calls in the same order, with the scan's indices, on
// every thread count and path, also when the colour table changes mid-run or the
// run is stopped or restarted.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "tests/engine_fakes.h"
#include "tests/engine_hard_pictures.h"

namespace vexalon {
namespace {

using testing::FakeHost;
using testing::Picture;
using testing::RecordingSurface;
using Calls = std::vector<RecordingSurface::Call>;

std::string Describe(const RecordingSurface::Call& c) {
  std::ostringstream s;
  s << (c.IsFill ? "fill " : "pixel ") << c.Left << "," << c.Top << "," << c.Right << ","
    << c.Bottom << " index " << int(c.Index);
  return s.str();
}

bool SameCall(const RecordingSurface::Call& a, const RecordingSurface::Call& b) {
  return a.IsFill == b.IsFill && a.Left == b.Left && a.Top == b.Top && a.Right == b.Right &&
         a.Bottom == b.Bottom && a.Index == b.Index;
}

// Empty when `calls` is `expected` (or, with prefixOnly, its beginning); else
// the first difference.
std::string Difference(const Calls& calls, const Calls& expected, bool prefixOnly = false) {
  if (calls.size() > expected.size() || (!prefixOnly && calls.size() != expected.size())) {
    return std::to_string(calls.size()) + " calls instead of " + std::to_string(expected.size());
  }
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (!SameCall(calls[k], expected[k])) {
      return "call " + std::to_string(k) + ": " + Describe(calls[k]) + " instead of " +
             Describe(expected[k]);
    }
  }
  return "";
}

struct Trace {
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<CalculationControl> control;

  Trace(const Picture& picture, int minSubdivision, EvaluationPool* pool, EvaluatorPath path)
      : host(std::make_unique<FakeHost>(picture.width, picture.height)),
        control(std::make_unique<CalculationControl>(*host)) {
    control->FractalParameters = picture.p;
    control->UpdateWorkParameters();
    control->EdgeTrace = 1;
    control->MinSubdivision = uint16_t(minSubdivision);
    control->Pool = pool;
    control->Path = path;
  }
  const Calls& Run() {
    control->CmCalculate();
    return host->surface.Calls();
  }
};

// The trace alone, one pixel after another on this thread.
Calls SerialTrace(const Picture& picture, int minSubdivision,
                  const std::function<void(RecordingSurface&)>& prepare = {}) {
  Trace t(picture, minSubdivision, nullptr, EvaluatorPath::Scalar);
  if (prepare) prepare(t.host->surface);
  return t.Run();
}

std::vector<Picture> TracePictures() {
  std::vector<Picture> pictures = testing::HardPictures();
  ParameterRecord p;
  SetDefaultParameters(p);
  p.Step = 60;
  p.FineStep = 6;
  // Large enough for a trace five levels deep, with fills and splits side by side.
  pictures.push_back({"defaults, deeper trace", p, 161, 123});
  p.RotateX = -20.0f;
  p.RotateY = 70.0f;
  p.FourthDimension = 0.15f;
  pictures.push_back({"rotated, deeper trace", p, 130, 97});
  return pictures;
}

std::vector<std::unique_ptr<EvaluationPool>> PoolsOneToEight() {
  std::vector<std::unique_ptr<EvaluationPool>> pools;
  for (int threads = 1; threads <= 8; ++threads)
    pools.push_back(std::make_unique<EvaluationPool>(threads));
  return pools;
}

// The serial trace itself draws the scan's index wherever it sets a pixel, sets
// each pixel at most once and fills only with background; the parallel traces
// must repeat it call for call.
TEST(TracePlanTest, EveryThreadCountAndPathDrawsTheSerialTrace) {
  const auto pools = PoolsOneToEight();
  for (const Picture& picture : TracePictures()) {
    const std::vector<uint8_t> reference =
        testing::Reference(picture.p, picture.width, picture.height);
    for (int minSubdivision : {1, 3, 5}) {
      const Calls serial = SerialTrace(picture, minSubdivision);
      std::vector<int> sets(reference.size(), 0);
      for (const auto& c : serial) {
        if (c.IsFill) {
          EXPECT_EQ(c.Index, 0) << picture.name;
          continue;
        }
        const std::size_t at = std::size_t(c.Top) * picture.width + c.Left;
        EXPECT_EQ(c.Index, reference[at]) << picture.name << " " << Describe(c);
        EXPECT_EQ(++sets[at], 1) << picture.name << " " << Describe(c);
      }
      for (const auto& pool : pools) {
        for (EvaluatorPath path : {EvaluatorPath::Scalar, EvaluatorPath::Vector}) {
          Trace t(picture, minSubdivision, pool.get(), path);
          EXPECT_EQ(Difference(t.Run(), serial), "")
              << picture.name << ", subdivision " << minSubdivision << ", " << pool->Threads()
              << " threads, path " << int(path);
          EXPECT_EQ(t.control->Calculating, 0);
        }
      }
    }
  }
}

// Once `after` pixels and fills are drawn, index `alias` starts (or stops) to
// read back as background, as when the user changes its colour mid-run: the
// decisions the workers made ahead no longer hold, and the trace must notice.
// Were it to wait for a pixel the workers never evaluate, it would hang: the
// poll gives such a run up after half a minute.
void ChangeBackgroundAfter(FakeHost& host, CalculationControl& control, std::size_t after,
                           uint8_t alias, bool aliasFirst, bool& gaveUp) {
  RecordingSurface& surface = host.surface;
  surface.SetReadBackMap([&surface, after, alias, aliasFirst](uint8_t index) {
    const bool aliased = (surface.Calls().size() >= after) != aliasFirst;
    return aliased && index == alias ? 0 : int(index);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  host.onDispatch = [&control, &gaveUp, deadline] {
    if (!control.Calculating || std::chrono::steady_clock::now() < deadline) return;
    gaveUp = true;
    control.CmCalculate();
  };
}

TEST(TracePlanTest, ColourTableChangeDuringTheRunStillDrawsTheSerialTrace) {
  const Picture picture = TracePictures()[TracePictures().size() - 2];
  const Calls plain = SerialTrace(picture, 1);
  const auto pools = PoolsOneToEight();
  for (bool aliasFirst : {false, true}) {
    for (std::size_t after : {std::size_t(0), plain.size() / 10, plain.size() / 2}) {
      // The index of a surface pixel drawn after the change, so that some later
      // border holds it.
      uint8_t alias = 0;
      for (std::size_t k = after; k < plain.size() && alias == 0; ++k) alias = plain[k].Index;
      ASSERT_NE(alias, 0);
      Calls serial;
      {
        Trace t(picture, 1, nullptr, EvaluatorPath::Scalar);
        bool gaveUp = false;
        ChangeBackgroundAfter(*t.host, *t.control, after, alias, aliasFirst, gaveUp);
        serial = t.Run();
      }
      for (const auto& pool : pools) {
        Trace t(picture, 1, pool.get(), EvaluatorPath::Vector);
        bool gaveUp = false;
        ChangeBackgroundAfter(*t.host, *t.control, after, alias, aliasFirst, gaveUp);
        EXPECT_EQ(Difference(t.Run(), serial), "")
            << "change after " << after << " calls, alias first " << aliasFirst << ", "
            << pool->Threads() << " threads";
        EXPECT_FALSE(gaveUp);
      }
    }
  }
}

// A stop during a parallel trace draws nothing more: what was drawn is the
// beginning of the serial trace. The next run on the same workers, with other
// parameters, draws exactly its own trace.
TEST(TracePlanTest, StopDuringAParallelTraceAndTheNextRun) {
  const Picture picture = TracePictures().back();
  const Calls serial = SerialTrace(picture, 2);
  EvaluationPool pool(8);
  for (std::size_t stopAt : {std::size_t(1), std::size_t(40), serial.size() / 3}) {
    Trace t(picture, 2, &pool, EvaluatorPath::Vector);
    std::size_t callsAtStop = 0;
    t.host->onDispatch = [&] {
      if (t.control->Calculating && t.host->surface.Calls().size() >= stopAt) {
        t.control->CmCalculate();  // "Stop calculation!"
        callsAtStop = t.host->surface.Calls().size();
      }
    };
    const Calls& drawn = t.Run();
    EXPECT_EQ(drawn.size(), callsAtStop) << "stop after " << stopAt;
    EXPECT_EQ(Difference(drawn, serial, true), "") << "stop after " << stopAt;
    EXPECT_EQ(t.control->Calculating, 0);
    EXPECT_EQ(t.control->WorkParameters.RotateY, picture.p.RotateY);
    pool.WaitIdle();
  }

  Picture changed = picture;
  changed.p.RotateY = 10.0f;
  const Calls changedSerial = SerialTrace(changed, 2);
  Trace t(picture, 2, &pool, EvaluatorPath::Vector);
  std::size_t callsAtStop = 0;
  t.host->onDispatch = [&] {
    if (callsAtStop || t.host->surface.Calls().size() < serial.size() / 4) return;
    callsAtStop = t.host->surface.Calls().size();
    t.control->CmCalculate();  // stopped with the trace worked out ahead still queued
  };
  t.Run();
  ASSERT_GT(callsAtStop, 0u);
  t.host->onDispatch = nullptr;
  t.control->FractalParameters = changed.p;
  t.control->UpdateWorkParameters();
  const Calls& drawn = t.Run();
  // Everything drawn after the stop is the new trace: the stopped one drew no more.
  const Calls next(drawn.begin() + std::ptrdiff_t(callsAtStop), drawn.end());
  EXPECT_EQ(Difference(next, changedSerial), "");
  pool.WaitIdle();
}

// Pixels that take far longer than a poll interval. A stop at the first poll
// ends the trace at once, and the workers give up the trace worked out ahead at
// the stop itself, before the run has unwound: were it not cancelled, WaitIdle
// would wait for all of it.
void SlowPicture(ParameterRecord& p) {
  p.i = p.j = p.k = p.l = 0.0f;
  p.MaxIterations = 65535;  // every sample inside: the full orbit
  p.Step = 65535;
  p.FineStep = 65535;
  p.MinX = p.MinY = -0.1f;
  p.MaxX = p.MaxY = 0.1f;
}

TEST(TracePlanTest, AStopCancelsTheWorkersTraceAhead) {
  EvaluationPool pool(3);
  for (bool waitInsideThePoll : {false, true}) {
    FakeHost host(24, 24);
    CalculationControl control(host);
    SlowPicture(control.FractalParameters);
    control.UpdateWorkParameters();
    control.EdgeTrace = 1;
    control.Pool = &pool;
    host.onDispatch = [&] {
      if (!control.Calculating) return;
      control.CmCalculate();  // "Stop calculation!"
      if (waitInsideThePoll) pool.WaitIdle();
    };
    control.CmCalculate();
    EXPECT_EQ(control.Calculating, 0);
    EXPECT_TRUE(host.surface.Calls().empty());
    pool.WaitIdle();
  }
}

}  // namespace
}  // namespace vexalon
