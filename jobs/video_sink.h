// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "jobs/picture_sink.h"
#include "jobs/video_encoder.h"

namespace vexalon {

// The bits a colour component of the settings' frames has in a video: 8 for an indexed
// picture, the depth of a smooth or lit one.
int VideoDepthOf(const RenderSettings& settings);

// One frame of a video: the very picture a frame file would hold, as red, green and blue rows
// for ffmpeg (an indexed picture through its colour table, a smooth one's rows as they came, a
// lit one's sRGB picture; a video has no alpha, so a transparent background is black), handed
// to the encoder once it is complete.
class VideoSink : public PictureSink {
 public:
  explicit VideoSink(VideoEncoder& encoder) : encoder_(encoder) {}

  // Refuses a picture of another size or depth than the video's.
  IoResult Begin(const RenderSettings& settings, int threads) override;
  void TakeRows(const SmoothPiece& piece) override;
  void TakeImage(const IndexedImage& image) override;
  void TakeLit(const LitPicture& band) override;

  // After a complete render: the frame to the encoder, written while the next frame renders.
  IoResult Finish();

 private:
  VideoEncoder& encoder_;
  std::size_t rowBytes_ = 0;
  std::vector<uint8_t> frame_;
  int depth_ = 8;
  int rowsDone_ = 0;  // of a lit picture's bands
  bool complete_ = false;
};

}  // namespace vexalon
