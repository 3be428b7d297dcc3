// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "jobs/render_settings.h"
#include "mesh/mesh_export.h"

namespace vexalon {

// "Meshed 801 x 602 x 1024 cells in 7.9 s: 8528834 triangles, 4270241 vertices, enclosed
// volume 1.78081", or for a slab "Meshed slab 2 of 8 (layers 256 to 383 of 1025) ...".
void ShowMeshed(const RenderSettings& mesh, const MeshSummary& summary, double seconds);

// Whether --join was given a mesh's part files rather than a picture's tiles: any file that
// starts as a part file does, so that the mesh join names what else was given.
bool AreMeshParts(const std::vector<std::string>& paths);

// vexalon-render --join -o MESH PART...: the very file one run over the whole grid writes, or,
// on any refusal or failure, nothing. Returns the exit status.
int RunMeshJoin(const std::string& meshPath, const std::vector<std::string>& partPaths);

}  // namespace vexalon
