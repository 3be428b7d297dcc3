// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/io_result.h"
#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "image/picture_file.h"
#include "jobs/frame_pattern.h"
#include "jobs/frame_renderer.h"
#include "jobs/frame_writer.h"
#include "jobs/smooth_file.h"
#include "view/keyframe_animation.h"

namespace vexalon {

// The frames of an animation through its keys: each frame's record, its picture's file name
// and format by the pattern, its render and its atomic write. vexalon-render and the desktop
// program render every frame through this, so that both write the same bytes.
class AnimationFrames {
 public:
  // At least two keys and one frame.
  AnimationFrames(std::vector<SceneRecord> keys, int64_t frames, FrameCurve curve);

  // The pictures' file pattern; the ending of the text chooses the format (PNG otherwise).
  // False with a message when the pattern rules refuse it.
  bool SetPictures(const std::string& pattern, std::string& error);

  int64_t Frames() const { return frames_; }
  // The frame's records: both (for its parameter file), and the fractal record a classic
  // renderer draws.
  SceneRecord Scene(int64_t frame) const;
  ParameterRecord Record(int64_t frame) const { return Scene(frame).Fractal; }
  std::string PicturePath(int64_t frame) const { return pictures_.FileName(frame); }

  // Renders the frame's picture. False when the renderer's host asked it to stop: the frame is
  // incomplete and must not be written. May throw std::bad_alloc.
  bool Render(int64_t frame, FrameRenderer& renderer) const;

  // The frame as a smooth picture, written to its file as it renders (the picture's format by
  // the pattern); the file is the smooth still of the frame's record. Nothing is written when
  // the renderer was stopped. May throw std::bad_alloc.
  SmoothWriteResult WriteSmooth(int64_t frame, SmoothRenderer& renderer,
                                const SmoothPictureSettings& settings) const;

  // Hands the rendered picture to the writer, which encodes it and writes the frame's file
  // atomically on its own thread; `done` is called there once the file is written.
  IoResult Write(int64_t frame, const FrameRenderer& renderer, FrameWriter& writer,
                 FrameWriter::Done done) const;

 private:
  std::vector<SceneRecord> keys_;
  int64_t frames_;
  FrameCurve curve_;
  FramePattern pictures_;
  PictureFormat format_ = PictureFormat::Png;
};

}  // namespace vexalon
