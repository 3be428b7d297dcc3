// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/temporary_files.h"

namespace vexalon {

IoResult SystemFailure(const std::string& action, const std::string& path, int errorNumber) {
  return IoResult::Failure(errorNumber,
                           "Cannot " + action + " \"" + path + "\": " + std::strerror(errorNumber));
}

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The longest file name most file systems take.
constexpr std::size_t kMaxNameLength = 255;
// Between the target's name and the random letters of a temporary file's name.
constexpr char kTemporaryMarker[] = ".vexalon-tmp-";
// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

// Bytes a single write(2) takes at most: the file system holds the file's lock for a whole call,
// and a stop signal's handler must not wait long to remove the file.
constexpr std::size_t kLargestWrite = std::size_t(1) << 20;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, std::min(size, kLargestWrite));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {  // a device that takes nothing would keep this loop going for ever
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that a save replaces: the end of a chain of symbolic links, which need not exist yet
// (a dangling link gets its target created).
IoResult FinalTarget(const std::string& path, std::string& target) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return SystemFailure("write", path, errno);
      target = current;
      return IoResult::Success();
    }
    if (!S_ISLNK(info.st_mode)) {
      target = current;
      return IoResult::Success();
    }
    std::vector<char> buffer(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0) return SystemFailure("write", path, errno);
    if (static_cast<std::size_t>(length) >= buffer.size()) {
      return SystemFailure("write", path, ENAMETOOLONG);
    }
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    if (!link.empty() && link[0] != '/') {
      const std::string::size_type slash = current.rfind('/');
      if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
    }
    current = link;
  }
  return SystemFailure("write", path, ELOOP);
}

// A name for the temporary file: ".NAME.vexalon-tmp-XXXXXX" beside the target, NAME the target's
// name (shortened so that the whole stays a legal name) and XXXXXX six random letters or digits.
// No ordinary file is named so: a farm script may remove a stopped render's leftover by its name.
std::string TemporaryName(const std::string& target) {
  static std::atomic<uint64_t> counter{0};
  uint64_t bits =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
  // splitmix64: neighbouring seeds give unrelated names
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix = kTemporaryMarker;
  for (int n = 0; n < 6; ++n) {
    suffix += kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  const std::string::size_type slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = target.substr(nameStart);
  if (name.size() > kMaxNameLength - 1 - suffix.size()) {
    name.resize(kMaxNameLength - 1 - suffix.size());
  }
  return target.substr(0, nameStart) + "." + name + suffix;
}

// Creates the temporary file with O_EXCL, so that it can be no one else's file or link. Its name
// is tracked before it exists, so that a stop signal finds it whenever it may exist.
int CreateTemporary(const std::string& target, mode_t mode, std::string& name, int& slot) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(target);
    slot = TrackTemporary(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    const int error = errno;
    UntrackTemporary(slot);
    slot = -1;
    errno = error;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// A device or pipe is written as it is: there is no file to replace. Without O_NONBLOCK,
// opening a pipe that nobody reads would wait for ever.
int OpenInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || ClearNonBlocking(fd)) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!ClearNonBlocking(fd)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

IoResult ReadWholeFile(const std::string& path, std::string& contents, std::size_t maxBytes) {
  FileDescriptor fd(OpenForReading(path));
  if (fd.Get() < 0) return SystemFailure("open", path, errno);
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0) return SystemFailure("read", path, errno);
  if (S_ISDIR(info.st_mode)) return SystemFailure("read", path, EISDIR);
  // A regular file's size is known: one too large is refused before a byte is read.
  if (S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) > maxBytes) {
    return SystemFailure("read", path, EFBIG);
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SystemFailure("read", path, errno);
    }
    if (got == 0) break;
    if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
      return SystemFailure("read", path, EFBIG);
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
  contents.swap(data);
  return IoResult::Success();
}

AtomicFileWriter::~AtomicFileWriter() {
  Abandon();
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  UntrackTemporary(slot_);
  slot_ = -1;
}

IoResult AtomicFileWriter::Open(const std::string& path) {
  Abandon();
  path_ = path;
  struct stat existing;
  exists_ = ::stat(path.c_str(), &existing) == 0;
  if (!exists_ && errno != ENOENT) return SystemFailure("write", path, errno);
  if (exists_ && S_ISDIR(existing.st_mode)) return SystemFailure("write", path, EISDIR);
  inPlace_ = exists_ && !S_ISREG(existing.st_mode);
  if (inPlace_) {
    fd_ = OpenInPlace(path);
    return fd_ >= 0 ? IoResult::Success() : SystemFailure("write", path, errno);
  }
  owner_ = existing.st_uid;
  group_ = existing.st_gid;
  mode_ = existing.st_mode & 07777;

  const IoResult resolved = FinalTarget(path, target_);
  if (!resolved) return resolved;
  // A new file is created as any new file is (the umask applies); an existing file's mode is
  // set on the copy once it is ours.
  std::string temporary;
  fd_ = CreateTemporary(target_, exists_ ? 0600 : 0666, temporary, slot_);
  if (fd_ < 0) return SystemFailure("write", path, errno);
  temporary_ = temporary;
  return IoResult::Success();
}

IoResult AtomicFileWriter::Fail(int errorNumber) {
  Abandon();
  return SystemFailure("write", path_, errorNumber);
}

IoResult AtomicFileWriter::Write(const char* data, std::size_t size) {
  if (fd_ < 0) return SystemFailure("write", path_, EBADF);
  if (!WriteAll(fd_, data, size)) return Fail(errno);
  return IoResult::Success();
}

IoResult AtomicFileWriter::WriteAt(uint64_t offset, const char* data, std::size_t size) {
  if (fd_ < 0 || inPlace_) return SystemFailure("write", path_, fd_ < 0 ? EBADF : ESPIPE);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd_, data, std::min(size, kLargestWrite), off_t(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written < 0 ? errno : EIO);
    data += written;
    offset += uint64_t(written);
    size -= std::size_t(written);
  }
  return IoResult::Success();
}

IoResult AtomicFileWriter::Commit() {
  if (fd_ < 0) return SystemFailure("write", path_, EBADF);
  if (inPlace_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return SystemFailure("write", path_, errno);
    return IoResult::Success();
  }
  if (exists_) {
    // After the bytes: a write by anyone but the superuser clears the set-ID bits, and so does
    // a change of owner. Only the superuser may give a file away; anyone may keep their group.
    if (::fchown(fd_, owner_, group_) != 0) {
      if (::fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
        // Not in the file's group either: the file takes the writer's group.
      }
    }
    if (::fchmod(fd_, mode_) != 0) return Fail(errno);
  }
  if (::fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
  temporary_.clear();
  UntrackTemporary(slot_);
  slot_ = -1;
  // The rename itself reaches the disk with the directory.
  FileDescriptor directory(
      ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() >= 0) ::fsync(directory.Get());
  return IoResult::Success();
}

IoResult WriteFileAtomically(const std::string& path, const std::string& contents) {
  AtomicFileWriter writer;
  IoResult result = writer.Open(path);
  if (result) result = writer.Write(contents.data(), contents.size());
  if (result) result = writer.Commit();
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace vexalon
