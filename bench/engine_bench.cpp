// SPDX-License-Identifier: GPL-3.0-or-later
// Orbit iterations per second of the evaluator and of a whole calculation.

#include <benchmark/benchmark.h>

#include "engine/calculation_control.h"
#include "engine/pixel_evaluator.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"

namespace vexalon {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

// Every pixel of the default picture, evaluated one by one.
void BM_EvaluatePixelDefaultPicture(benchmark::State& state) {
  const ParameterRecord p = Defaults();
  const EvaluationContext context = MakeEvaluationContext(p, p, kWidth, kHeight);
  uint64_t iterations = 0;
  for (auto _ : state) {
    int sum = 0;
    for (int x = 0; x < kWidth; ++x)
      for (int y = 0; y < kHeight; ++y) sum += EvaluatePixelCounted(context, x, y, iterations);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["orbit_iterations_per_s"] =
      benchmark::Counter(double(iterations), benchmark::Counter::kIsRate);
  state.counters["pixels_per_s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluatePixelDefaultPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole calculation as the program runs it: plain scan or edge trace,
// drawing into the image and polling between samples.
void BM_DefaultCalculation(benchmark::State& state) {
  SetDefaultColors(ColorSettings);
  auto image = RecreateImage(kWidth, kHeight, ColorSettings);
  HeadlessHost host(*image);
  CalculationControl control(host);
  control.EdgeTrace = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) control.CmCalculate();

  // The same pictures, counted once outside the timing.
  const EvaluationContext context =
      MakeEvaluationContext(control.FractalParameters, control.WorkParameters, kWidth, kHeight);
  uint64_t perPicture = 0;
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y) EvaluatePixelCounted(context, x, y, perPicture);
  state.counters["pictures_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  if (!control.EdgeTrace) {
    state.counters["orbit_iterations_per_s"] = benchmark::Counter(
        double(perPicture) * double(state.iterations()), benchmark::Counter::kIsRate);
  }
}
BENCHMARK(BM_DefaultCalculation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vexalon

BENCHMARK_MAIN();
