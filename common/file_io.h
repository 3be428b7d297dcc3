// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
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
// truncated or mixed file: the bytes go to a temporary file beside the target,
// which is flushed to disk and renamed over it. An existing file keeps its
// permissions (and, where the system allows, its owner); a new one gets those
// of any new file. A symbolic link is followed and its target replaced, the
// link kept. A device or pipe (say /dev/stdout) has nothing to replace and is
// written directly. A failed save leaves the old file as it was.
IoResult WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace vexalon
