// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/io_result.h"

namespace vexalon {

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

// Prints "vexalon-render: message" and returns status.
int Fail(int status, const std::string& message);

// The exit status of a failure: memory the machine lacks is the input's fault (the picture is
// too large for it), as for a still, and so are settings the run cannot take (EINVAL: a mesh's
// grid that the view box cannot have); the rest is the writing's.
int StatusOf(const IoResult& failure);

// Whether the path names an existing file (a link counts by its target).
bool FileExists(const std::string& path);

// The files a run reads, by device and inode, so that an output that is one of them (by any
// name or link), which writing it would destroy, is found.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::string>& paths);
  // True with a message naming both when the output is one of the inputs.
  bool Named(const std::string& output, std::string& error) const;

 private:
  struct Input {
    std::string Path;
    dev_t Device;
    ino_t Inode;
  };
  std::vector<Input> inputs_;
};

// A note on the error stream when the system started fewer evaluation threads than asked for:
// the run goes on with those.
void NoteStartedThreads(int asked, int started);

}  // namespace vexalon
