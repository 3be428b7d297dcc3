#pragma once

#include <cstddef>
#include <string>

#include "common/io_result.h"

namespace vexalon {

// Reads the whole file as bytes. A file larger than maxBytes is refused, so that
// a reader never takes unbounded memory.
IoResult ReadWholeFile(const std::string& path, std::string& contents,
                       std::size_t maxBytes = 64u << 20);

// Replaces the file's contents so that a crash or a full disk never leaves a
// truncated or mixed file: the bytes go to a temporary file beside the target,
// which is flushed to disk and renamed over it. An existing file keeps its
// permissions; a symbolic link is followed and its target replaced.
IoResult WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace vexalon
