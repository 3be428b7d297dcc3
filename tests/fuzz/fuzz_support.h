// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// Ends the run with a message when an invariant does not hold, so that the fuzzer records the
// input as a crash.
void FuzzCheck(bool holds, const char* invariant);

// The bytes as a file without touching the disk: an anonymous memory file, reached by path.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace vexalon
