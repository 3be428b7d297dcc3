// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/file_io.h"

namespace vexalon {

namespace {

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int32_t LittleEndian32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

bool ReadPictureHeader(const std::string& path, PictureHeader& header, std::string& error) {
  const int fd = OpenForReading(path);
  if (fd < 0) {
    error = SystemFailure("read", path, errno).Message;
    return false;
  }
  unsigned char bytes[30] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (got >= 26 && std::memcmp(bytes, kPngSignature, 8) == 0 &&
      std::memcmp(bytes + 12, "IHDR", 4) == 0) {
    const uint32_t width = BigEndian32(bytes + 16);
    const uint32_t height = BigEndian32(bytes + 20);
    if (width >= 1 && width <= 65535 && height >= 1 && height <= 65535) {
      header = {int(width), int(height), bytes[24] == 16 ? 16 : 8, (bytes[25] & 4) != 0};
      return true;
    }
  } else if (got >= 30 && bytes[0] == 'B' && bytes[1] == 'M') {
    const int32_t width = LittleEndian32(bytes + 18);
    int32_t height = LittleEndian32(bytes + 22);
    if (height < 0 && height > -65536) height = -height;  // rows from the top
    if (width >= 1 && width <= 65535 && height >= 1 && height <= 65535) {
      header = {width, height, 8, false};
      return true;
    }
  }
  error = "\"" + path + "\" is no PNG or BMP picture that can be read";
  return false;
}

}  // namespace vexalon
