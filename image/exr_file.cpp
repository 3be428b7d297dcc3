// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfPartType.h>
#include <ImfStringAttribute.h>
#include <ImfThreading.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "common/file_io.h"

namespace vexalon {

namespace {

constexpr int kMaxSide = 65535;

// The library's own threads compress a file's row blocks; the bytes never depend on them.
void EnsureLibraryThreads(int threads) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (threads <= 1 || Imf::globalThreadCount() >= threads) return;
  try {
    Imf::setGlobalThreadCount(threads);
  } catch (const std::exception&) {
    // Threads the system will not start: the calling thread compresses.
  }
}

// The library's output, each piece to the sink at its offset. A failed sink is kept and ends
// the writing without an exception through the library.
class SinkStream : public Imf::OStream {
 public:
  explicit SinkStream(ExrSink sink) : Imf::OStream("vexalon"), sink_(std::move(sink)) {}
  void write(const char c[], int n) override {
    if (ok_ && n > 0) ok_ = sink_(position_, c, std::size_t(n));
    position_ += uint64_t(n);
  }
  uint64_t tellp() override { return position_; }
  void seekp(uint64_t position) override { position_ = position; }
  bool Ok() const { return ok_; }

 private:
  ExrSink sink_;
  uint64_t position_ = 0;
  bool ok_ = true;
};

Imath::Box2i Box(int left, int top, int width, int height) {
  return Imath::Box2i(Imath::V2i(left, top), Imath::V2i(left + width - 1, top + height - 1));
}

void CheckLayout(const ExrLayout& layout) {
  const auto side = [](int n) { return n >= 1 && n <= kMaxSide; };
  if (!side(layout.Width) || !side(layout.Height))
    throw std::invalid_argument("picture side outside 1 to 65535");
  if (layout.PictureWidth != 0 &&
      (!side(layout.PictureWidth) || !side(layout.PictureHeight) || layout.Left < 0 ||
       layout.Top < 0 || int64_t(layout.Left) + layout.Width > layout.PictureWidth ||
       int64_t(layout.Top) + layout.Height > layout.PictureHeight))
    throw std::invalid_argument("the pixels lie outside the picture");
  if (layout.Channels.empty()) throw std::invalid_argument("an OpenEXR file needs a channel");
  std::set<std::string> names;
  for (const std::string& name : layout.Channels) {
    if (!names.insert(name).second) throw std::invalid_argument("channel " + name + " given twice");
  }
}

Imf::Header HeaderOf(const ExrLayout& layout) {
  const Imath::Box2i data = Box(layout.Left, layout.Top, layout.Width, layout.Height);
  const Imath::Box2i display =
      layout.PictureWidth == 0 ? data : Box(0, 0, layout.PictureWidth, layout.PictureHeight);
  Imf::Header header(display, data);
  header.compression() = Imf::ZIP_COMPRESSION;
  for (const std::string& name : layout.Channels)
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
  for (const auto& text : layout.Texts)
    header.insert(text.first, Imf::StringAttribute(text.second));
  return header;
}

}  // namespace

struct ExrStreamWriter::Output {
  Output(const ExrLayout& layout, ExrSink sink) : Layout(layout), Stream(std::move(sink)) {}
  ExrLayout Layout;
  SinkStream Stream;
  std::unique_ptr<Imf::OutputFile> File;
  int RowsDone = 0;
};

// Threads that compress at most: the library keeps two blocks of 16 rows a thread, each with
// its compressed copy, which for a poster's width would take gigabytes.
int CompressingThreads(const ExrLayout& layout, int threads) {
  constexpr std::size_t kBlockBytes = std::size_t(64) << 20;
  const std::size_t blocks =
      std::size_t(2 * 2 * 16) * std::size_t(layout.Width) * layout.Channels.size() * sizeof(float);
  return std::max(1, std::min(threads, int(kBlockBytes / blocks)));
}

ExrStreamWriter::ExrStreamWriter(const ExrLayout& layout, int threads, ExrSink sink) {
  CheckLayout(layout);
  output_ = std::make_unique<Output>(layout, std::move(sink));
  threads = CompressingThreads(layout, threads);
  EnsureLibraryThreads(threads);
  try {
    output_->File = std::make_unique<Imf::OutputFile>(output_->Stream, HeaderOf(layout),
                                                      threads > 1 ? threads : 0);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the OpenEXR library failed: ") + e.what());
  }
}

ExrStreamWriter::~ExrStreamWriter() = default;

bool ExrStreamWriter::AddRows(const float* const* planes, int rows) {
  Output& out = *output_;
  if (!out.File || !out.Stream.Ok()) return false;
  const ExrLayout& layout = out.Layout;
  if (rows < 1 || out.RowsDone + rows > layout.Height)
    throw std::invalid_argument("rows beyond the picture's end");
  try {
    Imf::FrameBuffer frame;
    const std::size_t pixel = sizeof(float), row = pixel * std::size_t(layout.Width);
    const Imath::V2i origin(layout.Left, layout.Top + out.RowsDone);
    for (std::size_t c = 0; c < layout.Channels.size(); ++c) {
      frame.insert(layout.Channels[c],
                   Imf::Slice::Make(Imf::FLOAT, planes[c], origin, layout.Width, rows, pixel, row));
    }
    out.File->setFrameBuffer(frame);
    out.File->writePixels(rows);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the OpenEXR library failed: ") + e.what());
  }
  out.RowsDone += rows;
  return out.Stream.Ok();
}

bool ExrStreamWriter::Finish() {
  Output& out = *output_;
  if (!out.File) return false;
  const bool complete = out.RowsDone == out.Layout.Height;
  out.File.reset();  // writes the table of offsets
  return complete && out.Stream.Ok();
}

std::string EncodeExr(int width, int height, const std::vector<ExrChannel>& channels) {
  ExrLayout layout;
  layout.Width = width;
  layout.Height = height;
  std::vector<const float*> planes;
  for (const ExrChannel& channel : channels) {
    layout.Channels.push_back(channel.Name);
    planes.push_back(channel.Plane);
  }
  std::string bytes;
  ExrStreamWriter writer(layout, 1, [&bytes](uint64_t offset, const char* data, std::size_t size) {
    if (offset + size > bytes.size()) bytes.resize(std::size_t(offset + size));
    std::memcpy(&bytes[std::size_t(offset)], data, size);
    return true;
  });
  writer.AddRows(planes.data(), height);
  writer.Finish();
  return bytes;
}

struct ExrRowReader::Input {
  std::unique_ptr<Imf::InputFile> File;
  Imath::Box2i Data;
  std::string Path;
};

ExrRowReader::ExrRowReader() = default;
ExrRowReader::~ExrRowReader() = default;
ExrRowReader::ExrRowReader(ExrRowReader&&) noexcept = default;
ExrRowReader& ExrRowReader::operator=(ExrRowReader&&) noexcept = default;

bool ExrRowReader::Open(const std::string& path, ExrFileHeader& header, std::string& error) {
  input_.reset();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot read \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "\"" + path + "\" is no regular file";
    return false;
  }
  std::string why;
  if (!ExrHeaderFits(path, why)) {
    error = "cannot read \"" + path + "\": " + why;
    return false;
  }
  auto input = std::make_unique<Input>();
  input->Path = path;
  try {
    // On the calling thread: a join keeps several files open, and the library's threads would
    // give each two blocks of rows a thread.
    input->File = std::make_unique<Imf::InputFile>(path.c_str(), 0);
    const Imf::Header& h = input->File->header();
    const Imath::Box2i data = h.dataWindow(), display = h.displayWindow();
    ExrFileHeader read;
    read.ScanLines = !h.hasTileDescription() && (!h.hasType() || h.type() == Imf::SCANLINEIMAGE);
    const int64_t width = int64_t(data.max.x) - data.min.x + 1;
    const int64_t height = int64_t(data.max.y) - data.min.y + 1;
    const int64_t pictureWidth = int64_t(display.max.x) - display.min.x + 1;
    const int64_t pictureHeight = int64_t(display.max.y) - display.min.y + 1;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || pictureWidth < 1 ||
        pictureWidth > kMaxSide || pictureHeight < 1 || pictureHeight > kMaxSide ||
        display.min.x != 0 || display.min.y != 0) {
      error = "\"" + path + "\" holds a picture of no size Vexalon writes";
      return false;
    }
    read.Layout.Width = int(width);
    read.Layout.Height = int(height);
    read.Layout.Left = data.min.x;
    read.Layout.Top = data.min.y;
    read.Layout.PictureWidth = int(pictureWidth);
    read.Layout.PictureHeight = int(pictureHeight);
    read.AllFloat = true;
    for (auto c = h.channels().begin(); c != h.channels().end(); ++c) {
      read.Layout.Channels.push_back(c.name());
      if (c.channel().type != Imf::FLOAT || c.channel().xSampling != 1 ||
          c.channel().ySampling != 1)
        read.AllFloat = false;
    }
    for (auto a = h.begin(); a != h.end(); ++a) {
      if (const auto* text = dynamic_cast<const Imf::StringAttribute*>(&a.attribute()))
        read.Layout.Texts.emplace_back(a.name(), text->value());
    }
    input->Data = data;
    header = read;
  } catch (const std::exception& e) {
    error = "cannot read \"" + path + "\": " + e.what();
    return false;
  }
  input_ = std::move(input);
  return true;
}

bool ExrRowReader::ReadRows(int first, int rows, const std::vector<std::string>& names,
                            float* const* planes, std::string& error) {
  if (!input_) return false;
  const Imath::Box2i& data = input_->Data;
  const int width = data.max.x - data.min.x + 1;
  if (first < 0 || rows < 1 || int64_t(first) + rows > int64_t(data.max.y) - data.min.y + 1) {
    error = "rows beyond the end of \"" + input_->Path + "\"";
    return false;
  }
  try {
    Imf::FrameBuffer frame;
    const std::size_t pixel = sizeof(float), row = pixel * std::size_t(width);
    const Imath::V2i origin(data.min.x, data.min.y + first);
    for (std::size_t c = 0; c < names.size(); ++c) {
      frame.insert(names[c],
                   Imf::Slice::Make(Imf::FLOAT, planes[c], origin, width, rows, pixel, row));
    }
    input_->File->setFrameBuffer(frame);
    input_->File->readPixels(data.min.y + first, data.min.y + first + rows - 1);
  } catch (const std::exception& e) {
    error = "cannot read \"" + input_->Path + "\": " + e.what();
    return false;
  }
  return true;
}

void ExrRowReader::Close() {
  input_.reset();
}

bool LooksLikeExr(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  unsigned char magic[4] = {0, 0, 0, 0};
  const bool read = ::read(fd, magic, 4) == 4;
  ::close(fd);
  return read && magic[0] == 0x76 && magic[1] == 0x2f && magic[2] == 0x31 && magic[3] == 0x01;
}

bool ExrHeaderFits(const std::string& path, std::string& why) {
  constexpr std::size_t kLargestAttribute = std::size_t(1) << 20;
  constexpr std::size_t kLargestHeader = std::size_t(16) << 20;
  const int fd = OpenForReading(path);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    why = "no regular file that can be read";
    return false;
  }
  const std::size_t fileSize = std::size_t(info.st_size);
  std::string head(std::min(fileSize, kLargestHeader), '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, &head[got], head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  head.resize(got);
  const auto u32 = [&](std::size_t at) {
    return uint32_t(uint8_t(head[at])) | uint32_t(uint8_t(head[at + 1])) << 8 |
           uint32_t(uint8_t(head[at + 2])) << 16 | uint32_t(uint8_t(head[at + 3])) << 24;
  };
  if (head.size() < 8 || u32(0) != 20000630u) {
    why = "no OpenEXR file";
    return false;
  }
  // Version 2, long names allowed; no tiles (0x200), deep data (0x800) or parts (0x1000).
  if ((u32(4) & 0xff) != 2 || (u32(4) & ~uint32_t(0x4ff)) != 0) {
    why = "no single-part scan-line OpenEXR file";
    return false;
  }
  std::size_t at = 8;
  for (;;) {
    if (at >= head.size()) {
      why = "its header has no end";
      return false;
    }
    if (head[at] == '\0') return true;
    const std::size_t nameEnd = head.find('\0', at);
    const std::size_t typeEnd =
        nameEnd == std::string::npos ? nameEnd : head.find('\0', nameEnd + 1);
    if (typeEnd == std::string::npos || nameEnd - at > 255 || typeEnd - nameEnd > 256 ||
        typeEnd + 5 > head.size()) {
      why = "its header is damaged";
      return false;
    }
    const std::string name = head.substr(at, nameEnd - at);
    const std::string type = head.substr(nameEnd + 1, typeEnd - nameEnd - 1);
    const std::size_t size = u32(typeEnd + 1);
    const std::size_t value = typeEnd + 5;
    if (size > kLargestAttribute || value + size > head.size()) {
      why = "its attribute \"" + name + "\" does not fit in the file";
      return false;
    }
    if (type == "box2i") {
      if (size != 16) {
        why = "its attribute \"" + name + "\" is damaged";
        return false;
      }
      const int64_t minX = int32_t(u32(value)), minY = int32_t(u32(value + 4));
      const int64_t maxX = int32_t(u32(value + 8)), maxY = int32_t(u32(value + 12));
      if (minX < 0 || minY < 0 || maxX < minX || maxY < minY || maxX >= kMaxSide ||
          maxY >= kMaxSide) {
        why = "its " + name + " is no window of at most 65535 pixels a side";
        return false;
      }
    }
    at = value + size;
  }
}

}  // namespace vexalon
