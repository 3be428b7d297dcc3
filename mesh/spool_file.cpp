// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/temporary_files.h"

namespace vexalon {

namespace {

constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

// Created with O_EXCL under a name no one else uses, tracked while it has that name so that a
// stop signal removes it, and unlinked at once.
int CreateUnnamed(const std::string& near) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        near + ".spool-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int slot = TrackTemporary(name);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int error = errno;
    if (fd >= 0) ::unlink(name.c_str());
    UntrackTemporary(slot);
    if (fd >= 0) return fd;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult SpoolFile::Open(const std::string& beside) {
  beside_ = beside.empty() ? TemporaryFolder() : beside;
  fd_ = beside.empty() ? -1 : CreateUnnamed(beside);
  if (fd_ < 0) fd_ = CreateUnnamed(TemporaryFolder() + "/vexalon-mesh");
  if (fd_ < 0) return SystemFailure("write a scratch file beside", beside, errno);
  buffer_.reserve(kBufferBytes);
  return IoResult::Success();
}

IoResult SpoolFile::Flush() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      return SystemFailure("write a scratch file beside", beside_, written < 0 ? errno : EIO);
    data += written;
    left -= std::size_t(written);
  }
  buffer_.clear();
  return IoResult::Success();
}

IoResult SpoolFile::Write(const char* data, std::size_t size) {
  if (size == 0) return IoResult::Success();
  if (fd_ < 0) return SystemFailure("write a scratch file beside", beside_, EBADF);
  size_ += size;
  if (buffer_.size() + size > kBufferBytes) {
    const IoResult flushed = Flush();
    if (!flushed) return flushed;
  }
  if (size >= kBufferBytes) {
    buffer_.assign(data, size);
    return Flush();
  }
  buffer_.append(data, size);
  return IoResult::Success();
}

IoResult SpoolFile::CopyTo(AtomicFileWriter& out) {
  if (size_ == 0) return IoResult::Success();
  if (fd_ < 0) return SystemFailure("read a scratch file beside", beside_, EBADF);
  const IoResult flushed = Flush();
  if (!flushed) return flushed;
  std::vector<char> chunk(kBufferBytes);
  uint64_t offset = 0;
  while (offset < size_) {
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      return SystemFailure("read a scratch file beside", beside_, got < 0 ? errno : EIO);
    const IoResult written = out.Write(chunk.data(), std::size_t(got));
    if (!written) return written;
    offset += uint64_t(got);
  }
  return IoResult::Success();
}

}  // namespace vexalon
