#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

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

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The file that a save really replaces: the final target of a chain of links.
std::string ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> buffer(static_cast<std::size_t>(PATH_MAX) + 1);
    ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) return current;
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    if (!link.empty() && link[0] != '/') {
      std::string::size_type slash = current.rfind('/');
      if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
    }
    current = link;
  }
  return current;
}

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

IoResult ReadWholeFile(const std::string& path, std::string& contents, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return SystemFailure("open", path, errno);
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0) return SystemFailure("read", path, errno);
  if (S_ISDIR(info.st_mode)) return SystemFailure("read", path, EISDIR);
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

IoResult WriteFileAtomically(const std::string& path, const std::string& contents) {
  const std::string target = ResolveTarget(path);
  const std::string directory = DirectoryOf(target);
  std::string temporary = target + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');

  FileDescriptor fd(::mkstemp(name.data()));
  if (fd.Get() < 0) return SystemFailure("write", path, errno);
  temporary.assign(name.data());

  auto fail = [&](int errorNumber) {
    ::close(fd.Release());
    ::unlink(temporary.c_str());
    return SystemFailure("write", path, errorNumber);
  };

  struct stat existing;
  mode_t mode = 0666;
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd.Get(), mode) != 0) return fail(errno);
  if (!WriteAll(fd.Get(), contents.data(), contents.size())) return fail(errno);
  if (::fsync(fd.Get()) != 0) return fail(errno);
  if (::close(fd.Release()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return SystemFailure("write", path, error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return SystemFailure("write", path, error);
  }
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return IoResult::Success();
}

}  // namespace vexalon
