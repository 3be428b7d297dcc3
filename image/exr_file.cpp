// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <cstring>
#include <set>
#include <stdexcept>

namespace vexalon {

namespace {

// The file in memory, so that the caller writes it with the program's own file handling.
class MemoryStream : public Imf::OStream {
 public:
  MemoryStream() : Imf::OStream("memory") {}
  void write(const char c[], int n) override {
    if (position_ + std::size_t(n) > bytes_.size()) bytes_.resize(position_ + std::size_t(n));
    std::memcpy(&bytes_[position_], c, std::size_t(n));
    position_ += std::size_t(n);
  }
  uint64_t tellp() override { return position_; }
  void seekp(uint64_t position) override { position_ = std::size_t(position); }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::string EncodeExr(int width, int height, const std::vector<ExrChannel>& channels) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    throw std::invalid_argument("picture side outside 1 to 65535");
  if (channels.empty()) throw std::invalid_argument("an OpenEXR file needs a channel");
  std::set<std::string> names;
  for (const ExrChannel& channel : channels) {
    if (!names.insert(channel.Name).second)
      throw std::invalid_argument("channel " + channel.Name + " given twice");
  }
  try {
    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer frame;
    const std::size_t pixel = sizeof(float), row = pixel * std::size_t(width);
    for (const ExrChannel& channel : channels) {
      header.channels().insert(channel.Name, Imf::Channel(Imf::FLOAT));
      frame.insert(
          channel.Name,
          Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(channel.Plane)), pixel,
                     row));
    }
    MemoryStream stream;
    {
      Imf::OutputFile file(stream, header);
      file.setFrameBuffer(frame);
      file.writePixels(height);
    }
    return stream.Take();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the OpenEXR library failed: ") + e.what());
  }
}

}  // namespace vexalon
