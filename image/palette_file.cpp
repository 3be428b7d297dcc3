// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/palette_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/file_io.h"
#include "common/file_name.h"

namespace vexalon {

namespace {

constexpr int kEnd = -1;
constexpr int kNothing = -2;
constexpr int kEndOfText = 0x1A;        // Ctrl-Z
constexpr std::size_t kLineSize = 128;  // 127 characters and the NUL

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

uint8_t LowByte(uint32_t value) {
  return static_cast<uint8_t>(value & 0xFFu);
}

class StringBytes {
 public:
  explicit StringBytes(const std::string& bytes) : bytes_(bytes) {}
  int Next() {
    if (at_ >= bytes_.size()) return kEnd;
    return static_cast<unsigned char>(bytes_[at_++]);
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// A palette needs 259 lines; whatever a file holds beyond this much (say, a device
// that never ends a line) is not read.
constexpr std::size_t kMaxBytes = 16u << 20;

class FileBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file), buffer_(64 * 1024) {}
  int Next() {
    if (at_ == filled_) {
      if (error_ != 0 || std::feof(file_) || consumed_ >= kMaxBytes) return kEnd;
      errno = 0;
      filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      at_ = 0;
      consumed_ += filled_;
      if (filled_ == 0) {
        if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
        return kEnd;
      }
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  int Error() const { return error_; }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  std::size_t consumed_ = 0;
  int error_ = 0;
};

// The bytes as a text-mode stream delivers them: CR LF arrives as LF, a Ctrl-Z ends the text.
template <class Bytes>
class TextModeReader {
 public:
  explicit TextModeReader(Bytes& bytes) : bytes_(bytes) {}

  int Next() {
    if (ended_) return kEnd;
    int c = pending_;
    pending_ = kNothing;
    if (c == kNothing) c = bytes_.Next();
    if (c == '\r') {
      const int following = bytes_.Next();
      if (following == '\n') return '\n';
      pending_ = following;
    } else if (c == kEnd || c == kEndOfText) {
      ended_ = true;
      return kEnd;
    }
    return c;
  }

  // One line into line as a C string: at most kLineSize - 1 characters are kept and the rest of
  // the line up to its LF is skipped. At the end of the text the line is empty.
  void ReadLine(char (&line)[kLineSize]) {
    std::size_t length = 0;
    for (int c = Next(); c != kEnd && c != '\n'; c = Next()) {
      if (length < kLineSize - 1) line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
  }

 private:
  Bytes& bytes_;
  int pending_ = kNothing;
  bool ended_ = false;
};

// Scans up to three numbers as " %d %d %d" does, stopping at the first thing that does not fit;
// the numbers not reached keep their values. Values wrap modulo 2^32, never overflow.
void ScanNumbers(const char* text, uint32_t (&values)[3]) {
  for (uint32_t& value : values) {
    while (IsCSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
      negative = *text == '-';
      ++text;
    }
    if (!IsDigit(*text)) return;
    uint32_t number = 0;
    while (IsDigit(*text)) {
      number = number * 10u + static_cast<uint32_t>(*text - '0');
      ++text;
    }
    value = negative ? 0u - number : number;
  }
}

template <class Bytes>
void ReadPaletteText(Bytes& bytes, bool jasc, ColorTable& table) {
  TextModeReader<Bytes> text(bytes);
  char line[kLineSize];
  if (jasc) {
    for (int header = 0; header < 3; ++header) text.ReadLine(line);
  }
  uint32_t values[3] = {0, 0, 0};  // red, green, blue, carried from line to line
  for (Rgb& entry : table) {
    text.ReadLine(line);
    if (line[0] == '\0') continue;
    ScanNumbers(line, values);
    entry = {LowByte(values[0]), LowByte(values[1]), LowByte(values[2])};
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool IsJascPalettePath(const std::string& path) {
  return EndsWithIgnoringCase(path, "PAL");
}

void ReadPalette(const std::string& fileBytes, bool jasc, ColorTable& table) {
  StringBytes bytes(fileBytes);
  ReadPaletteText(bytes, jasc, table);
}

std::string FormatPalette(const ColorTable& table, bool jasc) {
  std::string text;
  text.reserve(24 + table.size() * 13);
  if (jasc) text += "JASC-PAL\r\n0100\r\n256\r\n";
  for (const Rgb& entry : table) {
    text += std::to_string(entry.Red);
    text += ' ';
    text += std::to_string(entry.Green);
    text += ' ';
    text += std::to_string(entry.Blue);
    text += "\r\n";
  }
  return text;
}

IoResult LoadPaletteFile(const std::string& path, ColorTable& table) {
  const int fd = OpenForReading(path);
  if (fd < 0) return SystemFailure("open", path, errno);
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    return SystemFailure("open", path, error);
  }
  FileBytes bytes(file.get());
  ColorTable read = table;
  ReadPaletteText(bytes, IsJascPalettePath(path), read);
  if (bytes.Error() != 0) return SystemFailure("read", path, bytes.Error());
  table = read;
  return IoResult::Success();
}

IoResult SavePaletteFile(const std::string& path, const ColorTable& table) {
  return WriteFileAtomically(path, FormatPalette(table, IsJascPalettePath(path)));
}

}  // namespace vexalon
