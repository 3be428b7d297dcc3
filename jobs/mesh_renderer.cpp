// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/mesh_renderer.h"

#include <cerrno>

#include "mesh/mesh_grid.h"

namespace vexalon {

MeshSettings MeshSettingsOf(const RenderSettings& settings) {
  MeshSettings mesh;
  mesh.Cells = settings.MeshCells;
  mesh.Threads = settings.Threads;
  mesh.Colours = settings.MeshColours;
  mesh.Palette = settings.Table;
  return mesh;
}

IoResult MeshRenderer::Prepare(const RenderSettings& settings) {
  const MeshSettings mesh = MeshSettingsOf(settings);
  MeshGrid grid;
  std::string error;
  if (!MakeMeshGrid(settings.Scene.Fractal, mesh.Cells, mesh.Refinement, grid, error)) {
    return IoResult::Failure(EINVAL, error);
  }
  const int layers = grid.Cells[grid.MarchAxis] + 1;
  if (settings.MeshSlabs > layers) {
    return IoResult::Failure(EINVAL, "a grid of " + std::to_string(layers) +
                                         " layers of cells cannot be cut into " +
                                         std::to_string(settings.MeshSlabs) + " slabs");
  }
  return IoResult::Success();
}

bool MeshRenderer::Render(const RenderSettings& settings, EvaluationPool& pool,
                          const RenderWatch& watch, PictureSink& sink) {
  const MeshTarget* target = sink.MeshFile();
  if (!target) {
    MeshOutcome refused;
    refused.Status = MeshStatus::Refused;
    refused.Message = "this output takes no mesh";
    sink.TakeMesh(refused);
    return true;
  }
  // The workers watch one flag; a poll of QuitRequested between layers raises it.
  std::atomic<bool> quit{false};
  MeshRunControl control;
  control.Pool = &pool;
  control.Cancel = watch.QuitRequested ? &quit : watch.Stop;
  control.Progress = [&](int done, int total) {
    if (watch.QuitRequested && (watch.QuitRequested() || (watch.Stop && watch.Stop->load()))) {
      quit = true;
    }
    if (watch.OnProgress) watch.OnProgress(uint64_t(done), uint64_t(total));
  };
  const MeshSettings mesh = MeshSettingsOf(settings);
  const MeshOutcome outcome =
      settings.MeshSlabs > 0
          ? ExportMeshSlab(settings.Scene.Fractal, mesh, target->Format, settings.MeshSlab,
                           settings.MeshSlabs, target->Path, control)
          : ExportMesh(settings.Scene.Fractal, mesh, target->Path, control);
  sink.TakeMesh(outcome);
  return outcome.Status != MeshStatus::Cancelled;
}

}  // namespace vexalon
