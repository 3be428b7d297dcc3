// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "jobs/headless_calculation.h"
#include "jobs/kind_renderer.h"

namespace vexalon {

// The indexed picture: the classic renderers' indices into one image, kept from render to
// render while the size stays (the frames of an animation, a dialog's thumbnails), and handed
// to the sink once it is complete.
// A tile is rendered by the plain scan only: false with a message for a region of the edge trace.
bool CheckScanRegion(const RenderSettings& settings, std::string& error);

class IndexedRenderer : public KindRenderer {
 public:
  bool Check(const RenderSettings& settings, std::string& error) const override;
  IoResult Prepare(const RenderSettings& settings) override;
  bool Render(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
              PictureSink& sink) override;

 private:
  std::unique_ptr<HeadlessCalculation> calculation_;
};

}  // namespace vexalon
