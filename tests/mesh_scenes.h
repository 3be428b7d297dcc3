// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scenes the mesh tests share, a scratch folder, and the counted volume of tests/reference.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/parameter_record.h"

namespace vexalon::test {

struct MeshScene {
  const char* Name;
  // Parameter-file keys and values that differ from the defaults.
  std::vector<std::pair<std::string, float>> Changes;
};

// The default scene and its turned, fourth-coordinate, zoomed-out and zoomed-in variants.
const std::vector<MeshScene>& MeshScenes();

ParameterRecord RecordOf(const MeshScene& scene);

// What tests/reference/mesh_volume.py counts on a grid of `cells` along the longest edge.
struct CountedSet {
  double Volume = 0.0;
  std::array<double, 3> Low{}, High{};
  bool Ok = false;
};
CountedSet CountSet(const MeshScene& scene, int cells);

// A new empty folder under the temporary folder, removed with everything in it on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

}  // namespace vexalon::test
