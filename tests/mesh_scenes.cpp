// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mesh_scenes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace vexalon::test {

const std::vector<MeshScene>& MeshScenes() {
  static const std::vector<MeshScene> scenes = {
      {"default", {}},
      {"turned", {{"RotateX", 30.0f}, {"RotateY", 45.0f}, {"RotateZ", 60.0f}}},
      {"fourth coordinate", {{"4th-Dimension", 0.3f}, {"RotateY", 20.0f}}},
      {"zoomed out",
       {{"MinX", -2.4f},
        {"MaxX", 2.4f},
        {"MinY", -1.8f},
        {"MaxY", 1.8f},
        {"MinZ", -2.0f},
        {"MaxZ", 2.0f}}},
      {"zoomed in",
       {{"MinX", -0.7f},
        {"MaxX", 0.3f},
        {"MinY", -0.2f},
        {"MaxY", 0.6f},
        {"MinZ", -0.5f},
        {"MaxZ", 0.4f},
        {"RotateZ", -35.0f}}},
  };
  return scenes;
}

ParameterRecord RecordOf(const MeshScene& scene) {
  ParameterRecord r;
  SetDefaultParameters(r);
  for (const auto& [key, value] : scene.Changes) {
    float* field = key == "MinX"            ? &r.MinX
                   : key == "MinY"          ? &r.MinY
                   : key == "MinZ"          ? &r.MinZ
                   : key == "MaxX"          ? &r.MaxX
                   : key == "MaxY"          ? &r.MaxY
                   : key == "MaxZ"          ? &r.MaxZ
                   : key == "RotateX"       ? &r.RotateX
                   : key == "RotateY"       ? &r.RotateY
                   : key == "RotateZ"       ? &r.RotateZ
                   : key == "i"             ? &r.i
                   : key == "j"             ? &r.j
                   : key == "k"             ? &r.k
                   : key == "l"             ? &r.l
                   : key == "4th-Dimension" ? &r.FourthDimension
                                            : nullptr;
    if (!field) throw std::invalid_argument("no scene key " + key);
    *field = value;
  }
  return r;
}

CountedSet CountSet(const MeshScene& scene, int cells) {
  std::string command = std::string(VEXALON_NUMPY_PYTHON) + " " + VEXALON_REFERENCE_DIR +
                        "/mesh_volume.py " + std::to_string(cells);
  for (const auto& [key, value] : scene.Changes) {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%.9g", key.c_str(), double(value));
    command += text;
  }
  CountedSet counted;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return counted;
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pclose(pipe) != 0) return counted;
  std::istringstream lines(output);
  std::string word;
  double count = -1;
  while (lines >> word) {
    if (word == "count") lines >> count;
    if (word == "volume") lines >> counted.Volume;
    if (word == "low") lines >> counted.Low[0] >> counted.Low[1] >> counted.Low[2];
    if (word == "high") lines >> counted.High[0] >> counted.High[1] >> counted.High[2];
  }
  counted.Ok = count > 0;
  return counted;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/vexalon-mesh-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a scratch folder");
  folder_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace vexalon::test
