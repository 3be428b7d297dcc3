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

// Whether two names of files a run writes name one file: the same name in the same folder (a
// folder by any of its names), or one existing file. Writing both would leave only the last.
bool OneOutput(const std::string& a, const std::string& b);

// The message for a picture and a parameter file that are one file.
std::string OneOutputText(const std::string& picture, const std::string& parameters);

// Address space kept for the picture: under a limit of it (ulimit -v) dozens of evaluation,
// colouring and encoding threads would otherwise crowd out the picture's own memory. Their
// stacks get 1 MiB (they are a few KiB deep) instead of the 8 MiB of the main thread, and the
// memory allocator few arenas: it gives each thread its own, which reserves 64 MiB, although
// the threads allocate little.
void SpareAddressSpace();

// A note on the error stream when the system started fewer evaluation threads than asked for:
// the run goes on with those.
void NoteStartedThreads(int asked, int started);

}  // namespace vexalon
