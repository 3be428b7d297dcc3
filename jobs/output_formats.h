// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/picture_file.h"
#include "jobs/render_settings.h"
#include "jobs/video_formats.h"

namespace vexalon {

// What an output file holds: a picture, or the frames of an animation as a video. The mesh
// export adds its kind.
enum class OutputKind { Picture, Video };

// What a run writes, by the ending of the output's name: one row each. The picture formats are
// image/picture_file.h's, the videos jobs/video_formats.h's; the lit renderer's ".exr" and the
// mesh export's ".stl", ".ply" and ".obj" come in as rows of their own.
struct OutputFormat {
  const char* Ending;  // ".png", in any letter case
  OutputKind Kind;
  PictureFormat Picture;                 // the picture's format, for OutputKind::Picture
  VideoFormat Video = VideoFormat::Mp4;  // the video's format, for OutputKind::Video
};

const std::vector<OutputFormat>& OutputFormats();

// The format the name's ending asks for; a name without an ending ("/dev/stdout", a pipe) is a
// PNG, as ever. False with a message for an ending that no row has.
bool OutputFormatOf(const std::string& path, OutputFormat& format, std::string& error);

// Whether the format holds the settings' picture: its kind, its depth, a tile. False with a
// message.
bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error);

}  // namespace vexalon
