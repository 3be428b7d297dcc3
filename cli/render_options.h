// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/output_formats.h"
#include "jobs/render_settings.h"
#include "jobs/video_formats.h"
#include "view/keyframe_animation.h"

namespace vexalon {

// What a run does: one picture, one tile of a picture, the frames of an animation (as picture
// files or a video), the join of tiles or of a mesh's parts, a mesh (or one slab of it), or the
// video of frame files.
enum class RenderMode { Still, Tile, Animation, Join, Mesh, VideoOfFrames };

struct RenderOptions {
  RenderMode Mode = RenderMode::Still;
  // The picture: its size, renderer, samples, depth, region (of a tile) and threads. The record
  // and the colours are read from the files below when the run starts.
  RenderSettings Picture;
  std::string ParamsPath;
  std::string PalettePath;
  std::string SaveParamsPath;                     // a frame pattern with --animate
  std::string OutputPath;                         // a frame pattern with --animate
  OutputFormat Format = OutputFormats().front();  // of OutputPath, by its ending
  bool Help = false;
  bool Version = false;
  bool SkipExisting = false;
  bool HasDepth = false;
  bool Lit = false;  // --lit: the lit renderer, whatever the scene's [Lighting] says

  // Animation: the keys, the frame count, the curve through the keys and the frames this run
  // renders.
  std::vector<std::string> KeyPaths;
  int64_t Frames = 0;
  FrameCurve Curve = FrameCurve::Linear;
  bool HasFrameRange = false;
  int64_t FirstFrame = 0;
  int64_t LastFrame = 0;

  // Posters: the tiles to join (the tile this run renders is Picture's region), or a mesh's
  // part files (told apart by their contents when the run starts).
  bool Join = false;
  std::vector<std::string> TilePaths;

  // Videos: how OutputPath is encoded when its ending is a video's, the frame files written
  // beside it, and the frame files a video is made of (--from-frames).
  VideoSettings Video;
  bool HasVideoSettings = false;  // --fps or --quality given
  std::string FrameFilesPath;     // a frame pattern
  std::string FromFramesPath;     // a frame pattern

  bool Animate() const { return !KeyPaths.empty(); }
  // The format of -o, or none without it.
  const OutputFormat* Output() const { return OutputPath.empty() ? nullptr : &Format; }
};

// Parses the command line. On a mistake returns false with a message in `error`. What depends
// on the scene (PictureRender::Check) is checked here too when the scene is the built-in one.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

// The scene as the options render it: --lit turns the lit renderer on.
SceneRecord SceneInForce(const RenderOptions& options, SceneRecord scene);

extern const std::string kRenderUsage;
extern const char kRenderVersion[];

}  // namespace vexalon
