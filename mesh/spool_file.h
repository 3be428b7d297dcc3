// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "common/file_io.h"

namespace vexalon {

// Where a run's bytes go as they are made.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual IoResult Write(const char* data, std::size_t size) = 0;
  IoResult Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
};

// Straight into the file being made, after what it holds already.
class WriterSink : public ByteSink {
 public:
  explicit WriterSink(AtomicFileWriter& out) : out_(out) {}
  using ByteSink::Write;
  IoResult Write(const char* data, std::size_t size) override {
    return size == 0 ? IoResult::Success() : out_.Write(data, size);
  }

 private:
  AtomicFileWriter& out_;
};

// Bytes kept on disk until the file they belong to can be put together (a header that needs
// counts known only at the end). The file has no name once it is open, so nothing is left
// behind by a crash; it lives beside the file being made, or in the temporary folder where that
// is not possible (a device).
class SpoolFile : public ByteSink {
 public:
  SpoolFile() = default;
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Beside the named file, or (no name) in the temporary folder.
  IoResult Open(const std::string& beside);
  using ByteSink::Write;
  IoResult Write(const char* data, std::size_t size) override;
  uint64_t Size() const { return size_; }
  // Every byte written, in order, to the writer.
  IoResult CopyTo(AtomicFileWriter& out);

 private:
  IoResult Flush();

  std::string beside_;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string buffer_;
};

}  // namespace vexalon
