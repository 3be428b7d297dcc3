// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/lit_renderer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "lit/lit_render.h"

namespace vexalon {

namespace {

// Rows of a band: a poster's tile stays within a little memory, and a band of a picture of
// many rows holds enough blocks that the workers rarely wait at its end.
int BandRows(const RenderSettings& settings, int n) {
  const std::size_t row =
      std::size_t(settings.Rendered().Width) * std::size_t(n * n) * sizeof(LitSample);
  const int rows = int(
      std::max<std::size_t>(1, std::min<std::size_t>(65535, LitRenderer::kBandSampleBytes / row)));
  return settings.LitBandRows > 0 ? std::min(rows, settings.LitBandRows) : rows;
}

LitScene SceneOf(const RenderSettings& settings) {
  const SceneRecord& scene = settings.Scene;
  return MakeLitScene(scene.Fractal, scene.Fractal, scene.Lighting, settings.Table, settings.Width,
                      settings.Height, settings.LitSamples());
}

}  // namespace

bool CheckLitSettings(const RenderSettings& settings, std::string& error) {
  if (settings.Samples < 0 || settings.Samples > kMaxLitSupersample) {
    error = "bad supersampling " + std::to_string(settings.Samples) + ": give 1 to 8";
    return false;
  }
  try {
    SceneOf(settings);
  } catch (const std::invalid_argument& e) {
    error = std::string("cannot render a lit picture: ") + e.what();
    return false;
  }
  return true;
}

bool LitRenderer::Check(const RenderSettings& settings, std::string& error) const {
  if (settings.EdgeTrace) {
    error =
        "--edge-trace belongs to the classic renderers, and the scene is lit (Renderer=Lit in "
        "its [Lighting] section, or --lit): leave out --edge-trace";
    return false;
  }
  return CheckLitSettings(settings, error);
}

IoResult LitRenderer::Prepare(const RenderSettings& settings) {
  std::string error;
  if (!CheckLitSettings(settings, error)) return IoResult::Failure(EINVAL, error);
  return IoResult::Success();
}

bool LitRenderer::Render(const RenderSettings& settings, EvaluationPool& pool,
                         const RenderWatch& watch, PictureSink& sink) {
  const LitScene scene = SceneOf(settings);
  const PictureRegion region = settings.Rendered();
  const int n = scene.Supersample;
  const uint64_t total = uint64_t(region.Width) * uint64_t(region.Height) * uint64_t(n * n);
  uint64_t done = 0;
  // A stop asked for through the watch's poll ends the trace within a block; a stop flag alone
  // within a sample.
  std::atomic<bool> quit{false};
  LitRunOptions options;
  options.Pool = &pool;
  options.Stop = watch.QuitRequested || !watch.Stop ? &quit : watch.Stop;
  options.Block = std::max(4, 32 / n);  // blocks of about the same samples whatever N
  options.BlockDone = [&](const LitRegion& block) {
    done += uint64_t(block.Width) * uint64_t(block.Height) * uint64_t(n * n);
    if (watch.OnProgress) watch.OnProgress(done, total);
    if ((watch.Stop && watch.Stop->load()) || (watch.QuitRequested && watch.QuitRequested()))
      quit = true;
  };
  const int bandRows = BandRows(settings, n);
  for (int top = 0; top < region.Height; top += bandRows) {
    options.BlockDone({region.Left, region.Top + top, 0, 0});  // polls before the band
    if (options.Stop->load()) return false;
    const LitRegion band{region.Left, region.Top + top, region.Width,
                         std::min(bandRows, region.Height - top)};
    LitSamples samples(scene, band);
    if (!samples.Trace(scene, options)) return false;
    sink.TakeLit(samples.Shade(scene, &pool));
  }
  return true;
}

}  // namespace vexalon
