// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "cli/render_options.h"
#include "jobs/video_formats.h"

namespace vexalon {

// A line on the error stream when the frames' odd width or height is padded for the video.
void NotePadding(int width, int height);

// "Wrote OUT.mp4: 12 frames of 640 x 480 as H.264, 25 frames a second, 0.48 s".
void ShowVideo(const std::string& path, const VideoSettings& video, int64_t frames, int width,
               int height);

// The video of existing frame files (--from-frames): every frame checked before ffmpeg
// starts. Returns the exit status.
int RunVideoOfFrames(const RenderOptions& options);

}  // namespace vexalon
