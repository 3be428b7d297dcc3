// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "engine/parameter_record.h"

namespace vexalon {

// Reads one key file over the default record. False with the file's message.
bool LoadKey(const std::string& path, ParameterRecord& key, std::string& error);

// Reads every key file, each over the default record, before anything is written: a missing
// or unreadable key is bad input. False with the first file's message.
bool LoadKeys(const std::vector<std::string>& paths, std::vector<ParameterRecord>& keys,
              std::string& error);

}  // namespace vexalon
