// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_frames.h"

#include <utility>

namespace vexalon {

AnimationFrames::AnimationFrames(std::vector<SceneRecord> keys, int64_t frames, FrameCurve curve)
    : keys_(std::move(keys)), frames_(frames), curve_(curve) {}

bool AnimationFrames::SetPictures(const std::string& pattern, std::string& error) {
  if (!pictures_.Parse(pattern, error) || !OutputFormatOf(pattern, format_, error)) return false;
  if (format_.Kind == OutputKind::Video) {
    error = "cannot write \"" + pattern + "\": frame files are pictures, and a video is one " +
            "file of all the frames: name the video without a frame number";
    return false;
  }
  return true;
}

bool AnimationFrames::FormatHolds(const RenderSettings& settings, std::string& error) const {
  RenderSettings frame = settings;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    frame.Scene = keys_[k];
    if (!OutputTakes(format_, frame, error)) {
      error = "key " + std::to_string(k + 1) + ": " + error;
      return false;
    }
  }
  return true;
}

SceneRecord AnimationFrames::Scene(int64_t frame) const {
  return FrameScene(keys_, frame, frames_, curve_);
}

}  // namespace vexalon
