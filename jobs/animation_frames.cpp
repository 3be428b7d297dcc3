// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/animation_frames.h"

#include <utility>

namespace vexalon {

AnimationFrames::AnimationFrames(std::vector<ParameterRecord> keys, int64_t frames,
                                 FrameCurve curve)
    : keys_(std::move(keys)), frames_(frames), curve_(curve) {}

bool AnimationFrames::SetPictures(const std::string& pattern, std::string& error) {
  return pictures_.Parse(pattern, error) && OutputFormatOf(pattern, format_, error);
}

ParameterRecord AnimationFrames::Record(int64_t frame) const {
  return FrameParameters(keys_, frame, frames_, curve_);
}

}  // namespace vexalon
