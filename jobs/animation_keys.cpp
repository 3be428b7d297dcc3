// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_keys.h"

#include "params/parameter_file.h"

namespace vexalon {

bool LoadKey(const std::string& path, SceneRecord& key, std::string& error) {
  key = DefaultScene();
  const IoResult loaded = LoadParameterFile(path, key);
  if (!loaded) error = loaded.Message;
  return bool(loaded);
}

bool LoadKeys(const std::vector<std::string>& paths, std::vector<SceneRecord>& keys,
              std::string& error) {
  for (const std::string& path : paths) {
    SceneRecord key;
    if (!LoadKey(path, key, error)) return false;
    keys.push_back(key);
  }
  return true;
}

}  // namespace vexalon
