// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/render_settings.h"

#include "engine/evaluation_pool.h"
#include "jobs/picture_table.h"

namespace vexalon {

RenderSettings::RenderSettings() : Scene(DefaultScene()), Table(BuiltInTable()) {}

PictureRegion RenderSettings::Rendered() const {
  return HasRegion ? Region : PictureRegion{0, 0, Width, Height};
}

int RenderSettings::EvaluationThreads() const {
  return Threads > 0 ? Threads : EvaluationPool::DefaultThreads();
}

std::string RenderedSizeText(const RenderSettings& settings) {
  if (settings.Kind() == RenderKind::Mesh) {
    return "a mesh of " + std::to_string(settings.MeshCells) +
           " cells along the box's longest edge";
  }
  const PictureRegion rendered = settings.Rendered();
  std::string text =
      std::to_string(rendered.Width) + " x " + std::to_string(rendered.Height) + " pixels";
  if (settings.Kind() == RenderKind::Smooth) {
    const std::string n = std::to_string(settings.Samples);
    text += " at " + n + " x " + n + " samples";
  }
  return text;
}

}  // namespace vexalon
