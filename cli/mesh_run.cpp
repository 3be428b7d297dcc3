// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/mesh_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/progress_line.h"
#include "cli/run_support.h"
#include "common/file_io.h"
#include "jobs/duration_text.h"
#include "jobs/progress_throttle.h"
#include "mesh/mesh_part.h"

namespace vexalon {

namespace {

std::string GridText(const MeshSummary& s) {
  return std::to_string(s.Cells[0]) + " x " + std::to_string(s.Cells[1]) + " x " +
         std::to_string(s.Cells[2]) + " cells";
}

std::string CountsText(const MeshSummary& s) {
  return std::to_string(s.Triangles) + " triangles, " + std::to_string(s.Vertices) + " vertices";
}

std::string VolumeText(double volume) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", volume);
  return text;
}

bool StartsAsMeshPart(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  const std::string magic = std::string(kMeshPartMagic) + "\n";
  std::string head(magic.size(), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, &head[got], head.size() - got);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  return got == head.size() && head == magic;
}

}  // namespace

void ShowMeshed(const RenderSettings& mesh, const MeshSummary& summary, double seconds) {
  std::string slab;
  if (mesh.MeshSlabs > 0) {
    int first = 0, end = 0;
    const int layers = mesh.MeshCells + 1;  // the cells along the longest edge and the outside
    SlabLayers(layers, mesh.MeshSlab, mesh.MeshSlabs, first, end);
    slab = "slab " + std::to_string(mesh.MeshSlab) + " of " + std::to_string(mesh.MeshSlabs) +
           " (layers " + std::to_string(first) + " to " + std::to_string(end - 1) + " of " +
           std::to_string(layers) + ") of ";
  }
  std::string line = "Meshed " + slab + GridText(summary) + " in " + DurationText(seconds) + ": " +
                     CountsText(summary);
  if (mesh.MeshSlabs == 0) line += ", enclosed volume " + VolumeText(summary.Volume);
  std::fprintf(stderr, "%s\n", line.c_str());
  if (mesh.MeshSlabs == 0 && summary.Triangles == 0) {
    std::fprintf(stderr,
                 "vexalon-render: the mesh is empty: the set does not reach into the view box\n");
  }
}

bool AreMeshParts(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (StartsAsMeshPart(path)) return true;
  }
  return false;
}

int RunMeshJoin(const std::string& meshPath, const std::vector<std::string>& partPaths) {
  ProgressLine progress(::isatty(STDERR_FILENO) == 1, "Joining...");
  ProgressThrottle throttle([&](uint64_t done, uint64_t total) { progress.Show(done, total); });
  MeshRunControl control;
  control.Progress = [&](int done, int total) { throttle(uint64_t(done), uint64_t(total)); };
  const MeshOutcome outcome = JoinMeshParts(partPaths, meshPath, control);
  progress.Finish();
  switch (outcome.Status) {
    case MeshStatus::Written:
      break;
    case MeshStatus::Refused:
      return Fail(kBadInput, outcome.Message);
    case MeshStatus::Cancelled:
    case MeshStatus::Failed:
      return Fail(outcome.ErrorNumber == ENOMEM ? kBadInput : kWriteFailed, outcome.Message);
  }
  const MeshSummary& s = outcome.Summary;
  std::fprintf(stderr, "Joined %zu slabs into the mesh %s of %s: %s, enclosed volume %s\n",
               partPaths.size(), meshPath.c_str(), GridText(s).c_str(), CountsText(s).c_str(),
               VolumeText(s.Volume).c_str());
  return 0;
}

}  // namespace vexalon
