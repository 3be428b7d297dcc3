// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/video_sink.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace vexalon {

int VideoDepthOf(const RenderSettings& settings) {
  return settings.Kind() == RenderKind::Indexed ? 8 : settings.Depth;
}

IoResult VideoSink::Begin(const RenderSettings& settings, int) {
  const PictureRegion rendered = settings.Rendered();
  rowBytes_ = std::size_t(rendered.Width) * 3 * std::size_t(VideoDepthOf(settings) / 8);
  complete_ = false;
  if (rowBytes_ * std::size_t(rendered.Height) != encoder_.FrameBytes()) {
    return IoResult::Failure(EINVAL, "a frame of " + RenderedSizeText(settings) +
                                         " is not of the video's size and depth");
  }
  try {
    frame_.assign(encoder_.FrameBytes(), 0);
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
  if (width * 3 != rowBytes_ || width * 3 * std::size_t(image.Height()) != frame_.size()) return;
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

IoResult VideoSink::Finish() {
  if (!complete_) return IoResult::Failure(EINVAL, "no picture was rendered for the video");
  complete_ = false;
  return encoder_.Write(std::move(frame_));
}

}  // namespace vexalon
