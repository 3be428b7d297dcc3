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

// The ending of the name's last part, from its last dot ("x.tar.gz": ".gz"), when what follows
// is letters and digits with at least one letter; else none (""): "/dev/stdout", ".profile",
// a frame pattern "f.%04d", a frame "f.0001".
inline std::string EndingOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start || dot + 1 == name.size()) return "";
  bool letter = false;
  for (std::size_t n = dot + 1; n < name.size(); ++n) {
    const char c = name[n];
    const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!isLetter && !(c >= '0' && c <= '9')) return "";
    letter = letter || isLetter;
  }
  return letter ? name.substr(dot) : "";
}

}  // namespace vexalon
