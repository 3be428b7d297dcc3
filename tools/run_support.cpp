// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/run_support.h"

#include <sys/stat.h>

#include <cstdio>

namespace vexalon {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vexalon-render: %s\n", message.c_str());
  return status;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace vexalon
