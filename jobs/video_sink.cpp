// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/video_sink.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "lit/lit_output.h"

namespace vexalon {

int VideoDepthOf(const RenderSettings& settings) {
  return settings.Kind() == RenderKind::Indexed ? 8 : settings.Depth;
}

IoResult VideoSink::Begin(const RenderSettings& settings, int) {
  const PictureRegion rendered = settings.Rendered();
  const VideoInput& video = encoder_.Input();
  depth_ = VideoDepthOf(settings);
  rowBytes_ = std::size_t(rendered.Width) * 3 * std::size_t(depth_ / 8);
  rowsDone_ = 0;
  complete_ = false;
  if (rendered.Width != video.Width || rendered.Height != video.Height) {
    return IoResult::Failure(
        EINVAL, "a frame of " + RenderedSizeText(settings) + " is not of the video's size");
  }
  try {
    frame_.assign(rowBytes_ * std::size_t(rendered.Height), 0);
  } catch (const std::bad_alloc&) {
    return IoResult::Failure(ENOMEM,
                             "cannot allocate a video frame of " + RenderedSizeText(settings));
  }
  return IoResult::Success();
}

void VideoSink::TakeRows(const SmoothPiece& piece) {
  const std::size_t offset = std::size_t(piece.FirstRow) * rowBytes_;
  const std::size_t bytes = std::size_t(piece.Rows) * rowBytes_;
  if (offset + bytes > frame_.size() || piece.Pixels.size() < bytes) return;
  std::memcpy(frame_.data() + offset, piece.Pixels.data(), bytes);
  complete_ = offset + bytes == frame_.size();
}

void VideoSink::TakeImage(const IndexedImage& image) {
  const std::size_t width = std::size_t(image.Width());
  if (depth_ != 8 || width * 3 != rowBytes_ ||
      width * 3 * std::size_t(image.Height()) != frame_.size()) {
    return;
  }
  const ColorTable& table = image.Table();
  uint8_t* out = frame_.data();
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.Row(y);
    for (std::size_t x = 0; x < width; ++x) {
      const Rgb colour = table[row[x]];
      *out++ = colour.Red;
      *out++ = colour.Green;
      *out++ = colour.Blue;
    }
  }
  complete_ = true;
}

void VideoSink::TakeLit(const LitPicture& band) {
  const TrueColourImage image = LitToTrueColour(band, depth_, false);
  SmoothPiece piece;
  piece.FirstRow = rowsDone_;
  piece.Rows = image.Height();
  if (image.RowBytes() != rowBytes_) return;
  piece.Pixels.resize(rowBytes_ * std::size_t(piece.Rows));
  for (int row = 0; row < image.Height(); ++row) {
    std::memcpy(piece.Pixels.data() + rowBytes_ * std::size_t(row), image.Row(row), rowBytes_);
  }
  TakeRows(piece);
  rowsDone_ += piece.Rows;
}

IoResult VideoSink::Finish() {
  if (!complete_) return IoResult::Failure(EINVAL, "no picture was rendered for the video");
  complete_ = false;
  const int depth = encoder_.Input().Depth;
  if (depth == depth_) return encoder_.Write(std::move(frame_));
  // Frames of a classic and a lit key in one video: each at the video's depth.
  const std::size_t components = frame_.size() / std::size_t(depth_ / 8);
  std::vector<uint8_t> converted;
  try {
    converted.resize(components * std::size_t(depth / 8));
  } catch (const std::bad_alloc&) {
    return IoResult::Failure(ENOMEM, "cannot allocate a video frame");
  }
  for (std::size_t n = 0; n < components; ++n) {
    if (depth > depth_) {  // 8 bits to 16: v * 257, high byte first
      converted[2 * n] = converted[2 * n + 1] = frame_[n];
    } else {  // 16 bits to 8, rounded
      const unsigned value = unsigned(frame_[2 * n]) << 8 | frame_[2 * n + 1];
      converted[n] = uint8_t((value * 255u + 32767u) / 65535u);
    }
  }
  return encoder_.Write(std::move(converted));
}

}  // namespace vexalon
