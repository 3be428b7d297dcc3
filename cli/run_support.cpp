// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run_support.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_io.h"

namespace vexalon {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vexalon-render: %s\n", message.c_str());
  return status;
}

int StatusOf(const IoResult& failure) {
  return failure.ErrorNumber == ENOMEM || failure.ErrorNumber == EINVAL ? kBadInput : kWriteFailed;
}

bool OneOutput(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  namespace fs = std::filesystem;
  const fs::path first(a), second(b);
  if (first.filename() != second.filename()) return SameFile(a, b);
  std::error_code error;
  const fs::path folderA = fs::weakly_canonical(fs::absolute(first).parent_path(), error);
  if (error) return SameFile(a, b);
  const fs::path folderB = fs::weakly_canonical(fs::absolute(second).parent_path(), error);
  return (!error && folderA == folderB) || SameFile(a, b);
}

std::string OneOutputText(const std::string& picture, const std::string& parameters) {
  const std::string names = picture == parameters
                                ? "\"" + picture + "\" is"
                                : "\"" + picture + "\" and \"" + parameters + "\" are one file,";
  return names + " both the picture (-o) and the parameter file (--save-params)";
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

void SpareAddressSpace() {
  ::mallopt(M_ARENA_MAX, 2);
  pthread_attr_t threads;
  if (::pthread_attr_init(&threads) != 0) return;
  if (::pthread_attr_setstacksize(&threads, std::size_t(1) << 20) == 0) {
    ::pthread_setattr_default_np(&threads);
  }
  ::pthread_attr_destroy(&threads);
}

void NoteStartedThreads(int asked, int started) {
  if (started >= asked) return;
  std::fprintf(stderr,
               "vexalon-render: the system started only %d of the %d threads asked for; going on "
               "with them\n",
               started, asked);
}

}  // namespace vexalon
