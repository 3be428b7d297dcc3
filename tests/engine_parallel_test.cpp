// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {

using testing::FakeHost;

struct Picture {
  std::string name;
  ParameterRecord p;
  int width, height;
};

std::vector<Picture> Pictures() {
  ParameterRecord base;
  SetDefaultParameters(base);
  base.Step = 60;
  base.FineStep = 6;
  std::vector<Picture> pictures;
  pictures.push_back({"defaults", base, 37, 29});
  ParameterRecord p = base;
  p.RotateX = -20.0f;
  p.RotateY = 70.0f;
  p.RotateZ = 15.0f;
  p.FourthDimension = 0.15f;
  pictures.push_back({"rotated, fourth dimension", p, 33, 41});
  p = base;
  p.MaxIterations = 0;
  pictures.push_back({"no iterations", p, 23, 17});
  p = base;
  p.MaxZ = 0.0f;  // rays that enter the set only at the far face
  p.Step = 17;
  pictures.push_back({"far face in the set", p, 29, 19});
  return pictures;
}

struct Options {
  uint16_t edgeTrace;
  int parameter;  // block size of the plain scan, or minimum subdivision
};

std::vector<uint8_t> Render(const Picture& picture, const Options& o, EvaluationPool* pool,
                            EvaluatorPath path) {
  ParameterRecord p = picture.p;
  if (!o.edgeTrace) p.HorizontalResolution = p.VerticalResolution = uint8_t(o.parameter);
  return testing::RenderPicture(p, picture.width, picture.height,
                                {o.edgeTrace, uint16_t(o.edgeTrace ? o.parameter : 1), pool, path});
}

TEST(ParallelRenderTest, EveryPathAndThreadCountGivesTheScalarPicture) {
  const Options options[] = {{0, 1}, {0, 3}, {0, 8}, {1, 1}, {1, 3}, {1, 5}};
  std::vector<std::unique_ptr<EvaluationPool>> pools;
  for (int threads = 1; threads <= 8; ++threads)
    pools.push_back(std::make_unique<EvaluationPool>(threads));
  for (const Picture& picture : Pictures()) {
    for (const Options& o : options) {
      const std::vector<uint8_t> reference = Render(picture, o, nullptr, EvaluatorPath::Scalar);
      for (const auto& pool : pools) {
        for (EvaluatorPath path : {EvaluatorPath::Scalar, EvaluatorPath::Vector}) {
          EXPECT_EQ(Render(picture, o, pool.get(), path), reference)
              << picture.name << " edge trace " << o.edgeTrace << " option " << o.parameter
              << " threads " << pool->Threads() << " path " << int(path);
        }
      }
    }
  }
}

TEST(ParallelRenderTest, StopWhileWorkersAreBusyAndTheNextRun) {
  EvaluationPool pool(6);
  const Picture picture = Pictures()[1];
  for (uint16_t edgeTrace : {0, 1}) {
    FakeHost host(picture.width, picture.height);
    CalculationControl control(host);
    control.FractalParameters = picture.p;
    control.UpdateWorkParameters();
    control.EdgeTrace = edgeTrace;
    control.Pool = &pool;

    // Stop early: the run ends with work still queued.
    host.onDispatch = [&] {
      if (host.dispatches == 5) control.CmCalculate();
    };
    control.CmCalculate();
    EXPECT_EQ(control.Calculating, 0);
    pool.WaitIdle();

    // Stopped at a later poll with its work still queued, then started again with other
    // parameters (the desktop's restart): the next run's picture is exact.
    ParameterRecord changed = picture.p;
    changed.RotateY = 10.0f;
    host.onDispatch = [&] {
      if (host.dispatches == 12) control.CmCalculate();
    };
    host.dispatches = 0;
    control.CmCalculate();
    EXPECT_EQ(control.Calculating, 0);
    host.onDispatch = nullptr;
    control.FractalParameters = changed;
    control.UpdateWorkParameters();
    control.CmCalculate();
    EXPECT_EQ(control.Calculating, 0);
    pool.WaitIdle();
    Picture expected = picture;
    expected.p = changed;
    EXPECT_EQ(host.surface.Pixels(),
              Render(expected, {edgeTrace, 1}, nullptr, EvaluatorPath::Scalar));
  }
}

}  // namespace
}  // namespace vexalon

namespace vexalon {
namespace {

// A picture whose every pixel takes far longer than a poll interval: a stop
// given while the renderer waits for its first sample ends the run at once,
// and the workers drop the pixels they were on, on either path (the scalar
// one looks at the stop after every orbit, not only between pixels).
TEST(ParallelRenderTest, StopWhileWaitingForASlowSample) {
  for (EvaluatorPath path : {EvaluatorPath::Scalar, EvaluatorPath::Vector}) {
    SCOPED_TRACE(path == EvaluatorPath::Scalar ? "scalar" : "vector");
    EvaluationPool pool(3);
    testing::FakeHost host(4, 4);
    CalculationControl control(host);
    control.FractalParameters.i = control.FractalParameters.j = 0.0f;
    control.FractalParameters.k = control.FractalParameters.l = 0.0f;
    control.FractalParameters.MaxIterations = 65535;  // every sample inside: the full orbit
    control.FractalParameters.Step = 65535;
    control.FractalParameters.FineStep = 65535;
    control.FractalParameters.MinX = control.FractalParameters.MinY = -0.1f;
    control.FractalParameters.MaxX = control.FractalParameters.MaxY = 0.1f;
    control.UpdateWorkParameters();
    control.Pool = &pool;
    control.Path = path;
    host.onDispatch = [&] { control.CmCalculate(); };  // "Stop calculation!" at the first chance
    control.CmCalculate();
    EXPECT_EQ(control.Calculating, 0);
    EXPECT_TRUE(host.surface.Calls().empty());  // nothing drawn
    pool.WaitIdle();
  }
}

}  // namespace
}  // namespace vexalon
