// SPDX-License-Identifier: GPL-3.0-or-later
// Whole calculations as vexalon-render runs them, on each evaluation path and
// thread count: orbit iterations per second of the pictures that matter.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "engine/pixel_evaluator.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"

namespace vexalon {
namespace {

struct Scene {
  const char* Name;
  int Width, Height;
  bool EdgeTrace;
  int MinSubdivision;
  bool Rotated;
};

const Scene kScenes[] = {
    {"default", 640, 480, false, 1, false},     {"rotated", 640, 480, false, 1, true},
    {"edge_trace_1", 640, 480, true, 1, false}, {"edge_trace_5", 640, 480, true, 5, false},
    {"hd", 1920, 1080, false, 1, false},
};

ParameterRecord SceneParameters(const Scene& scene) {
  ParameterRecord p;
  SetDefaultParameters(p);
  if (scene.Rotated) {
    p.RotateX = 25.0f;
    p.RotateY = -35.0f;
    p.RotateZ = 60.0f;
  }
  return p;
}

// Orbit iterations of every pixel of the picture: the work a plain scan does.
uint64_t PictureIterations(const Scene& scene) {
  const ParameterRecord p = SceneParameters(scene);
  const EvaluationContext c = MakeEvaluationContext(p, p, scene.Width, scene.Height);
  uint64_t iterations = 0;
  for (int x = 0; x < scene.Width; ++x)
    for (int y = 0; y < scene.Height; ++y) EvaluatePixelCounted(c, x, y, iterations);
  return iterations;
}

// Arguments: scene, vector path (0/1), threads (0: all cores).
void BM_Render(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  const bool vector = state.range(1) != 0;
  const int threads = state.range(2) > 0 ? int(state.range(2)) : EvaluationPool::DefaultThreads();
  SetDefaultColors(ColorSettings);
  auto image = RecreateImage(scene.Width, scene.Height, ColorSettings);
  HeadlessHost host(*image);
  CalculationControl control(host);
  control.FractalParameters = SceneParameters(scene);
  control.UpdateWorkParameters();
  control.EdgeTrace = scene.EdgeTrace;
  control.MinSubdivision = uint16_t(scene.MinSubdivision);
  EvaluationPool pool(threads);
  control.Pool = &pool;
  control.Path = vector ? EvaluatorPath::Vector : EvaluatorPath::Scalar;
  for (auto _ : state) control.CmCalculate();

  static uint64_t cached[sizeof kScenes / sizeof kScenes[0]] = {};
  uint64_t& perPicture = cached[state.range(0)];
  if (perPicture == 0) perPicture = PictureIterations(scene);
  state.SetLabel(std::string(scene.Name) + (vector ? "/vector" : "/scalar") +
                 "/threads:" + std::to_string(threads));
  state.counters["threads"] = threads;
  state.counters["pictures_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // For edge trace this counts the plain scan's work: a measure of the picture,
  // not of the evaluations the trace saves.
  state.counters["orbit_iterations_per_s"] = benchmark::Counter(
      double(perPicture) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int scene = 0; scene < int(sizeof kScenes / sizeof kScenes[0]); ++scene) {
    b->Args({scene, 0, 1});
    b->Args({scene, 1, 1});
    b->Args({scene, 1, 0});
  }
}
BENCHMARK(BM_Render)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vexalon

BENCHMARK_MAIN();
