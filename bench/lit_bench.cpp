// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer beside the classic evaluation, on every processor the process may use: a
// 1920 x 1080 lit picture (soft shadows, ambient occlusion, specular light: the defaults)
// against every pixel of the classic picture of that size on the vector path; a 640 x 480 draft
// (blocks of 2, no shadows, no occlusion), as the window turns a lit object; a re-shade of the
// kept samples. Prints one line each: the best of three runs, and the work per pixel.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "common/usable_cpus.h"
#include "engine/evaluation_pool.h"
#include "engine/pixel_batch.h"
#include "image/color_settings.h"
#include "lit/lit_render.h"

namespace vexalon {
namespace {

double BestSeconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int k = 0; k < 3; ++k) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
  }
  return best;
}

// Every pixel of the classic picture, rows shared out among the threads.
uint64_t ClassicPicture(const EvaluationContext& context, int width, int height, int threads) {
  std::vector<uint64_t> spent(std::size_t(threads), 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<PixelCoordinate> row(static_cast<std::size_t>(width));
      std::vector<uint8_t> out(static_cast<std::size_t>(width));
      for (int y = t; y < height; y += threads) {
        for (int x = 0; x < width; ++x) row[std::size_t(x)] = {x, y};
        EvaluatePixels(EvaluatorPath::Vector, context, row.data(), width, out.data(),
                       &spent[std::size_t(t)]);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  uint64_t total = 0;
  for (uint64_t s : spent) total += s;
  return total;
}

int Main() {
  const int threads = UsableCpuCount();
  ParameterRecord p;
  SetDefaultParameters(p);
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  const ColorTable table = GradientTable(colours);
  EvaluationPool pool(threads);
  LitRunOptions options;
  options.Pool = &pool;
  std::printf("%d threads\n", threads);

  const int w = 1920, h = 1080;
  const double pixels = double(w) * h;
  const EvaluationContext classic = MakeEvaluationContext(p, p, w, h);
  uint64_t classicIterations = 0;
  const double classicTime =
      BestSeconds([&] { classicIterations = ClassicPicture(classic, w, h, threads); });
  std::printf("classic 1920 x 1080, every pixel: %.3f s, %.1f orbit iterations a pixel\n",
              classicTime, double(classicIterations) / pixels);

  LightingRecord lighting = kDefaultLighting;
  lighting.Renderer = RendererKind::Lit;
  const LitScene scene = MakeLitScene(p, p, lighting, table, w, h);
  LitSamples samples(scene, {0, 0, w, h});
  const double litTime = BestSeconds([&] { samples.Trace(scene, options); });
  std::printf(
      "lit 1920 x 1080, soft shadows, occlusion, specular: trace %.3f s, %.1f evaluations and "
      "%.1f orbit iterations a pixel\n",
      litTime, double(samples.Spent().Evaluations) / pixels,
      double(samples.Spent().Iterations) / pixels);
  const double shadeTime = BestSeconds([&] { samples.Shade(scene, &pool); });
  std::printf("lit 1920 x 1080, shading again from the kept samples: %.3f s\n", shadeTime);

  const LitScene small = MakeLitScene(p, p, lighting, table, 640, 480);
  LitSamples draft(small, {0, 0, 640, 480});
  const double draftTime = BestSeconds([&] {
    draft.TraceDraft(small, 2, options);
    draft.Shade(small, &pool);
  });
  std::printf("lit 640 x 480 draft, blocks of 2: %.3f s, %.1f evaluations a block\n", draftTime,
              double(draft.Spent().Evaluations) / (320.0 * 240.0));
  return 0;
}

}  // namespace
}  // namespace vexalon

int main() {
  return vexalon::Main();
}
