// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run_support.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace vexalon {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vexalon-render: %s\n", message.c_str());
  return status;
}

int StatusOf(const IoResult& failure) {
  return failure.ErrorNumber == ENOMEM || failure.ErrorNumber == EINVAL ? kBadInput : kWriteFailed;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

InputFiles::InputFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat info;
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
      inputs_.push_back({path, info.st_dev, info.st_ino});
    }
  }
}

bool InputFiles::Named(const std::string& output, std::string& error) const {
  struct stat info;
  if (output.empty() || inputs_.empty() || ::stat(output.c_str(), &info) != 0) return false;
  for (const Input& input : inputs_) {
    if (input.Device != info.st_dev || input.Inode != info.st_ino) continue;
    error = "\"" + output + "\" would overwrite the input \"" + input.Path + "\"";
    return true;
  }
  return false;
}

void NoteStartedThreads(int asked, int started) {
  if (started >= asked) return;
  std::fprintf(stderr,
               "vexalon-render: the system started only %d of the %d threads asked for; going on "
               "with them\n",
               started, asked);
}

}  // namespace vexalon
