// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/io_result.h"

namespace vexalon {

// Opens a file for reading as open(2) does, but a named pipe that has no writer gives an empty
// file at once instead of blocking the program. Returns the descriptor, or -1 with errno set.
int OpenForReading(const std::string& path);

// Reads the whole file as bytes. A file larger than maxBytes is refused, so that
// a reader never takes unbounded memory.
IoResult ReadWholeFile(const std::string& path, std::string& contents,
                       std::size_t maxBytes = 64u << 20);

// Replaces the file's contents so that a crash or a full disk never leaves a
// truncated or mixed file: the bytes go to a temporary file beside the target
// (".NAME.vexalon-tmp-XXXXXX", XXXXXX six random letters or digits), which is
// flushed to disk and renamed over it. An existing file keeps its
// permissions (and, where the system allows, its owner); a new one gets those
// of any new file. A symbolic link is followed and its target replaced, the
// link kept. A device or pipe (say /dev/stdout) has nothing to replace and is
// written directly. A failed save leaves the old file as it was.
IoResult WriteFileAtomically(const std::string& path, const std::string& contents);

// The same, for a file whose bytes are written piece by piece (a picture too large to hold
// whole): the temporary file lives from Open to Commit, and a writer destroyed or failed before
// Commit removes it. Every failure names the file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  IoResult Open(const std::string& path);
  // Whether WriteAt may place bytes anywhere; a device or pipe is written in order only.
  bool Seekable() const { return !inPlace_; }
  // The temporary file's name while it is open (empty for a device or pipe), for a program
  // that writes the bytes itself (ffmpeg).
  const std::string& TemporaryPath() const { return temporary_; }
  // The bytes after those written so far.
  IoResult Write(const char* data, std::size_t size);
  IoResult WriteAt(uint64_t offset, const char* data, std::size_t size);
  // Puts the file in the target's place.
  IoResult Commit();

 private:
  void Abandon();
  IoResult Fail(int errorNumber);

  std::string path_, target_, temporary_;
  int fd_ = -1;
  int slot_ = -1;
  bool exists_ = false;
  bool inPlace_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t mode_ = 0;
};

// Whether both names exist and are one file (the same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vexalon
