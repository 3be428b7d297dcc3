// SPDX-License-Identifier: GPL-3.0-or-later
// The mesh export's time and peak memory: vexalon_mesh_bench [CELLS...] [--threads N]
// [--format stl|ply|obj] [--out FOLDER] [--params-default]. Writes each mesh of the default scene
// to FOLDER (default /tmp) and prints one line per grid: cells, seconds, triangles, vertices,
// volume, file bytes, peak resident memory of the process so far.

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/parameter_record.h"
#include "mesh/mesh_export.h"

namespace {

long PeakResidentKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> grids;
  int threads = 0;
  std::string format = "stl", folder = "/tmp";
  for (int n = 1; n < argc; ++n) {
    if (!std::strcmp(argv[n], "--threads") && n + 1 < argc) {
      threads = std::atoi(argv[++n]);
    } else if (!std::strcmp(argv[n], "--format") && n + 1 < argc) {
      format = argv[++n];
    } else if (!std::strcmp(argv[n], "--out") && n + 1 < argc) {
      folder = argv[++n];
    } else {
      grids.push_back(std::atoi(argv[n]));
    }
  }
  if (grids.empty()) grids = {256, 512, 1024};
  vexalon::ParameterRecord record;
  vexalon::SetDefaultParameters(record);
  std::printf("cells\tseconds\ttriangles\tvertices\tvolume\tfile_bytes\tpeak_rss_mb\n");
  for (int cells : grids) {
    vexalon::MeshSettings settings;
    settings.Cells = cells;
    settings.Threads = threads;
    const std::string path = folder + "/vexalon-mesh-bench-" + std::to_string(cells) + "." + format;
    const auto start = std::chrono::steady_clock::now();
    const vexalon::MeshOutcome outcome = vexalon::ExportMesh(record, settings, path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome.Status != vexalon::MeshStatus::Written) {
      std::fprintf(stderr, "%s\n", outcome.Message.c_str());
      return 1;
    }
    struct stat info {};
    stat(path.c_str(), &info);
    std::printf("%d\t%.2f\t%llu\t%llu\t%.6f\t%lld\t%.1f\n", cells, seconds,
                static_cast<unsigned long long>(outcome.Summary.Triangles),
                static_cast<unsigned long long>(outcome.Summary.Vertices), outcome.Summary.Volume,
                static_cast<long long>(info.st_size), PeakResidentKilobytes() / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
