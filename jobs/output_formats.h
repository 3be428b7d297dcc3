// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "image/picture_file.h"
#include "jobs/render_settings.h"
#include "jobs/video_formats.h"
#include "mesh/mesh_format.h"

namespace vexalon {

// What an output file holds: a picture (palette indices, or the colours of a smooth or lit
// picture), a lit picture's passes (linear light, coverage, depth, normal, shadow, occlusion),
// a mesh of the set, or the frames of an animation as a video.
enum class OutputKind { Picture, Passes, Mesh, Video };

// What a run writes, by the ending of the output's name: one row each. The picture formats are
// image/picture_file.h's, the meshes' mesh/mesh_format.h's, the videos jobs/video_formats.h's,
// and ".exr" the lit renderer's.
struct OutputFormat {
  const char* Ending;  // ".png", in any letter case
  OutputKind Kind;
  PictureFormat Picture;                   // the picture's format, for OutputKind::Picture
  MeshFormat Mesh = MeshFormat::Stl;       // the mesh's, for OutputKind::Mesh
  bool HoldsTiles = false;                 // a tile of a poster is written in it
  VideoFormat Video = VideoFormat::Mp4;    // the video's, for OutputKind::Video
  int DeepestComponent = 8;                // bits of a colour component it holds
  const MeshFormatRow* MeshRow = nullptr;  // the mesh's row, for OutputKind::Mesh
};

const std::vector<OutputFormat>& OutputFormats();

// The format the name's ending asks for; a name without an ending ("/dev/stdout", a pipe) is a
// PNG, as ever. False with a message for an ending that no row has.
bool OutputFormatOf(const std::string& path, OutputFormat& format, std::string& error);

// A slab's part file is named as the mesh it is part of with ".part" after the mesh's ending
// ("bulb.stl.part"): its row is the mesh's. False with a message for another name.
extern const char kMeshPartEnding[];
bool MeshPartFormatOf(const std::string& path, OutputFormat& format, std::string& error);

// Whether the format holds the settings' picture: its kind, its depth, its alpha, a tile, a
// mesh's colours. False with a message.
bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error);

// Whether a smooth or lit picture of that depth can be written in the format; false with a
// message.
bool SmoothFormatTakes(const OutputFormat& format, int depth, std::string& error);

}  // namespace vexalon
