// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "jobs/kind_renderer.h"

namespace vexalon {

// False with a message when a lit picture of the settings cannot be made: N outside 1 to 8, or
// a record the lit renderer refuses.
bool CheckLitSettings(const RenderSettings& settings, std::string& error);

// The lit picture: the lit renderer's passes (lit/lit_render.h) of the settings' scene, the
// whole picture or the region of a tile, traced on the pool in bands of rows and handed to the
// sink band by band as each is shaded, so that a poster's samples are never held whole. The
// bits depend only on the scene and each pixel's place in the whole picture: never on the
// bands, the pool's size or the region.
class LitRenderer : public KindRenderer {
 public:
  // Samples a band holds at most, unless the settings ask for fewer rows (LitBandRows).
  static constexpr std::size_t kBandSampleBytes = std::size_t(32) << 20;

  // No edge trace (the classic renderers'), and CheckLitSettings.
  bool Check(const RenderSettings& settings, std::string& error) const override;
  IoResult Prepare(const RenderSettings& settings) override;
  bool Render(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
              PictureSink& sink) override;
};

}  // namespace vexalon
