// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_frames.h"

#include <utility>

namespace vexalon {

AnimationFrames::AnimationFrames(std::vector<SceneRecord> keys, int64_t frames, FrameCurve curve)
    : keys_(std::move(keys)), frames_(frames), curve_(curve) {}

bool AnimationFrames::SetPictures(const std::string& pattern, std::string& error) {
  if (!pictures_.Parse(pattern, error)) return false;
  format_ = PictureFormatOf(pattern, PictureFormat::Png);
  return true;
}

SceneRecord AnimationFrames::Scene(int64_t frame) const {
  return FrameScene(keys_, frame, frames_, curve_);
}

bool AnimationFrames::Render(int64_t frame, FrameRenderer& renderer) const {
  return renderer.Render(Record(frame));
}

SmoothWriteResult AnimationFrames::WriteSmooth(int64_t frame, SmoothRenderer& renderer,
                                               const SmoothPictureSettings& settings) const {
  return WriteSmoothPicture(renderer, Record(frame), settings, format_, PicturePath(frame));
}

IoResult AnimationFrames::Write(int64_t frame, const FrameRenderer& renderer, FrameWriter& writer,
                                FrameWriter::Done done) const {
  const PictureFormat format = format_;
  const int threads = renderer.Threads();  // the encoder follows the run's threads
  return writer.Write(
      renderer.Image(), PicturePath(frame),
      [format, threads](const IndexedImage& image) {
        return EncodePicture(image, format, threads);
      },
      std::move(done));
}

}  // namespace vexalon
