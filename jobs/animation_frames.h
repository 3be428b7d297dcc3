// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "jobs/frame_pattern.h"
#include "jobs/output_formats.h"
#include "jobs/render_settings.h"
#include "view/keyframe_animation.h"

namespace vexalon {

// The frames of an animation through its keys: each frame's record and its picture's file name
// by the pattern. vexalon-render and the desktop program render every frame's record through
// the one render path into that file (jobs/picture_render.h, jobs/picture_file_sink.h), so
// that both write the same bytes.
class AnimationFrames {
 public:
  // At least two keys and one frame.
  AnimationFrames(std::vector<SceneRecord> keys, int64_t frames, FrameCurve curve);

  // The pictures' file pattern; its ending chooses the format (jobs/output_formats.h). False
  // with a message when the pattern rules or the formats refuse it, or it names videos.
  bool SetPictures(const std::string& pattern, std::string& error);

  // Whether the pictures' format holds every frame of the settings (each frame drawn by the
  // renderer of the key its segment begins with): false with a message naming the key.
  bool FormatHolds(const RenderSettings& settings, std::string& error) const;

  int64_t Frames() const { return frames_; }
  // The frame's records: both (for its parameter file and its render), and the fractal record a
  // classic renderer draws.
  SceneRecord Scene(int64_t frame) const;
  ParameterRecord Record(int64_t frame) const { return Scene(frame).Fractal; }
  std::string PicturePath(int64_t frame) const { return pictures_.FileName(frame); }
  // The pictures' format, by the pattern's ending.
  const OutputFormat& Format() const { return format_; }

 private:
  std::vector<SceneRecord> keys_;
  int64_t frames_;
  FrameCurve curve_;
  FramePattern pictures_;
  OutputFormat format_ = OutputFormats().front();
};

}  // namespace vexalon
