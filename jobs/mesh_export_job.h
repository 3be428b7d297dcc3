// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "jobs/render_settings.h"
#include "mesh/mesh_export.h"

namespace vexalon {

// How a mesh export ended: its outcome (written, cancelled, refused or failed with a message)
// and the time it took.
struct MeshJobOutcome {
  MeshOutcome Mesh;
  double Seconds = 0;
};

// Exports a mesh on a thread of its own through the one render path, as vexalon-render --mesh
// writes it: the same settings give the same bytes. Cancelled, it writes nothing; an existing
// file of the name stays as it was.
class MeshExportJob {
 public:
  // Both are called on the job's thread: the layers of cells done of all, at most every 100 ms;
  // the end, once.
  using Progress = std::function<void(uint64_t done, uint64_t total)>;
  using Finished = std::function<void(const MeshJobOutcome&)>;

  // The settings' mesh (MeshCells set) into the file at `path`, whose ending names the format.
  MeshExportJob(RenderSettings settings, std::string path, Progress progress, Finished finished);
  ~MeshExportJob();  // cancels, then waits for the job's end
  MeshExportJob(const MeshExportJob&) = delete;
  MeshExportJob& operator=(const MeshExportJob&) = delete;

  // The job ends within a row of samples, writing nothing.
  void Cancel() { cancelled_ = true; }

 private:
  MeshOutcome Export();

  const RenderSettings settings_;
  const std::string path_;
  const Progress progress_;
  const Finished finished_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace vexalon
