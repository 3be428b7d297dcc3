// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/kind_renderer.h"
#include "mesh/mesh_export.h"

namespace vexalon {

// The mesh library's settings of a render of the mesh kind: its cells, its colours from the
// render's colour table, its threads.
MeshSettings MeshSettingsOf(const RenderSettings& settings);

// The mesh: the closed surface of the set within the view box (mesh/mesh_export.h), or one
// slab of it as a part file, written by the mesh library into the file the sink names (whole or
// not at all) on the render's evaluation pool. The sink takes the outcome, whatever it is.
class MeshRenderer : public KindRenderer {
 public:
  // Nothing before the grid (Prepare): a mesh's options are its own.
  bool Check(const RenderSettings&, std::string&) const override { return true; }
  // The grid that the record's box and the cells make, and the slabs it can be cut into: a
  // refusal is EINVAL with its message.
  IoResult Prepare(const RenderSettings& settings) override;
  bool Render(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
              PictureSink& sink) override;
};

}  // namespace vexalon
