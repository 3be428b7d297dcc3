// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "engine/scene_record.h"

namespace vexalon {

// Reads one key file, both its sections, over the defaults. False with the file's message.
bool LoadKey(const std::string& path, SceneRecord& key, std::string& error);

// Reads every key file, each over the default record, before anything is written: a missing
// or unreadable key is bad input. False with the first file's message.
bool LoadKeys(const std::vector<std::string>& paths, std::vector<SceneRecord>& keys,
              std::string& error);

}  // namespace vexalon
