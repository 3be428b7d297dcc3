// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_keys.h"

#include "params/parameter_file.h"

namespace vexalon {

bool LoadKey(const std::string& path, ParameterRecord& key, std::string& error) {
  SetDefaultParameters(key);
  const IoResult loaded = LoadParameterFile(path, key);
  if (!loaded) error = loaded.Message;
  return bool(loaded);
}

bool LoadKeys(const std::vector<std::string>& paths, std::vector<ParameterRecord>& keys,
              std::string& error) {
  for (const std::string& path : paths) {
    ParameterRecord key;
    if (!LoadKey(path, key, error)) return false;
    keys.push_back(key);
  }
  return true;
}

}  // namespace vexalon
