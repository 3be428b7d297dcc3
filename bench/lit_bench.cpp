// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer beside the classic evaluation, measured side by side in one run:
//   classic   every pixel of the 1920 x 1080 classic picture on the vector path (the plain scan's
//             work), rows shared out among the threads
//   lit       the 1920 x 1080 lit picture with the defaults (soft shadows, ambient occlusion,
//             specular light): its trace, timed right after the classic picture, repeated
//   shade     the same picture shaded again from the kept samples (a change of colour, palette,
//             specular light, exposure, fog or background)
//   relight   shadows and occlusion again from the kept surfaces (hard shadows instead of soft)
//   draft     a 640 x 480 draft (blocks of 2, no shadows, no occlusion), traced and shaded
//   turning   20 drafts of 640 x 480, each of a new view (turned, zoomed, the fourth coordinate
//             moved), from the scene's making to its shaded picture
// Each figure is the median over the repetitions, with the range; lit / classic is the median
// of the ratios of the pairs.
//
//   vexalon_lit_bench [--threads N] [--repeat N]     (default: every usable processor, 5)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/usable_cpus.h"
#include "engine/evaluation_pool.h"
#include "engine/pixel_batch.h"
#include "image/color_settings.h"
#include "lit/lit_output.h"
#include "lit/lit_render.h"

namespace vexalon {
namespace {

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figure {
  std::vector<double> values;
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  }
  double Least() const { return *std::min_element(values.begin(), values.end()); }
  double Most() const { return *std::max_element(values.begin(), values.end()); }
};

void Print(const char* name, const Figure& f, const char* unit, double scale, const char* extra) {
  std::printf("%-52s %9.4f %s  (%.4f .. %.4f)%s\n", (std::string(name) + ":").c_str(),
              f.Median() * scale, unit,
              f.Least() * scale, f.Most() * scale, extra);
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

int Main(int argc, char** argv) {
  int threads = UsableCpuCount(), repeat = 5;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::strcmp(argv[a], "--threads") == 0) threads = std::max(1, std::atoi(argv[a + 1]));
    if (std::strcmp(argv[a], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[a + 1]));
  }
  ParameterRecord p;
  SetDefaultParameters(p);
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  const ColorTable table = GradientTable(colours);
  EvaluationPool pool(threads);
  LitRunOptions options;
  options.Pool = &pool;
  std::printf("%d threads, %d repetitions, %s path\n", threads, repeat,
              VectorPathAvailable() ? "vector" : "scalar");

  const int w = 1920, h = 1080;
  const double pixels = double(w) * h;
  const EvaluationContext classic = MakeEvaluationContext(p, p, w, h);
  LightingRecord lighting = kDefaultLighting;
  lighting.Renderer = RendererKind::Lit;
  const LitScene scene = MakeLitScene(p, p, lighting, table, w, h);
  LightingRecord hard = lighting;
  hard.Shadows = ShadowKind::Hard;
  const LitScene hardScene = MakeLitScene(p, p, hard, table, w, h);
  LitSamples samples(scene, {0, 0, w, h});
  const LitScene small = MakeLitScene(p, p, lighting, table, 640, 480);
  LitSamples draft(small, {0, 0, 640, 480});

  Figure classicTime, litTime, ratio, shadeTime, relightTime, draftTime, turningTime;
  uint64_t classicIterations = 0;
  MarchCount traced, relit, drafted;
  for (int r = 0; r < repeat; ++r) {
    classicTime.values.push_back(
        Seconds([&] { classicIterations = ClassicPicture(classic, w, h, threads); }));
    litTime.values.push_back(Seconds([&] { samples.Trace(scene, options); }));
    ratio.values.push_back(litTime.values.back() / classicTime.values.back());
    traced = samples.Spent();
    shadeTime.values.push_back(Seconds([&] { samples.Shade(scene, &pool); }));
    relightTime.values.push_back(Seconds([&] { samples.Relight(hardScene, options); }));
    relit = samples.Spent();
    draftTime.values.push_back(Seconds([&] {
      draft.TraceDraft(small, 2, options);
      draft.Shade(small, &pool);
    }));
    drafted = draft.Spent();
    turningTime.values.push_back(Seconds([&] {
      for (int frame = 0; frame < 20; ++frame) {
        ParameterRecord q = p;
        q.RotateY = float(3 * frame);
        q.RotateX = float(2 * frame);
        q.FourthDimension = float(0.01 * frame);
        const float zoom = 1.0f - 0.01f * float(frame);
        q.MinX *= zoom, q.MaxX *= zoom, q.MinY *= zoom, q.MaxY *= zoom;
        const LitScene view = MakeLitScene(q, q, lighting, table, 640, 480);
        LitSamples turned(view, {0, 0, 640, 480});
        turned.TraceDraft(view, 2, options);
        LitToTrueColour(turned.Shade(view, &pool), 8, false);
      }
    }));
  }
  char extra[200];
  std::snprintf(extra, sizeof extra, ", %.1f orbit iterations a pixel",
                double(classicIterations) / pixels);
  Print("classic 1920 x 1080, every pixel", classicTime, "s", 1.0, extra);
  std::snprintf(extra, sizeof extra, ", %.1f evaluations and %.1f orbit iterations a pixel",
                double(traced.Evaluations) / pixels, double(traced.Iterations) / pixels);
  Print("lit 1920 x 1080, soft shadows, occlusion, specular", litTime, "s", 1.0, extra);
  Print("lit / classic", ratio, "x", 1.0, "");
  Print("lit 1920 x 1080, shaded again", shadeTime, "ms", 1000.0, "");
  std::snprintf(extra, sizeof extra, ", %.1f evaluations a pixel",
                double(relit.Evaluations) / pixels);
  Print("lit 1920 x 1080, shadows and occlusion again", relightTime, "ms", 1000.0, extra);
  std::snprintf(extra, sizeof extra, ", %.1f evaluations a block",
                double(drafted.Evaluations) / (320.0 * 240.0));
  Print("lit 640 x 480 draft, blocks of 2", draftTime, "ms", 1000.0, extra);
  Figure rate;
  for (double t : turningTime.values) rate.values.push_back(20.0 / t);
  Print("lit 640 x 480 drafts while turning", rate, "a second", 1.0, "");
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  return vexalon::Main(argc, argv);
}
