// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace vexalon {

// Whether the name ends in `ending`, ASCII letters compared in any case: file
// names on Linux are mostly small letters, those of older files capitals.
inline bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
  if (name.size() < ending.size()) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  const std::size_t start = name.size() - ending.size();
  for (std::size_t n = 0; n < ending.size(); ++n) {
    if (upper(name[start + n]) != upper(ending[n])) return false;
  }
  return true;
}

}  // namespace vexalon
