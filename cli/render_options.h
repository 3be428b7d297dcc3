// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/region_scan_renderer.h"
#include "jobs/smooth_renderer.h"

namespace vexalon {

// What a run does: one picture, one tile of a picture, the frames of an animation, or the
// join of tiles.
enum class RenderMode { Still, Tile, Animation, Join };

struct RenderOptions {
  RenderMode Mode = RenderMode::Still;
  std::string ParamsPath;
  std::string PalettePath;
  std::string SaveParamsPath;  // a frame pattern with --animate
  std::string OutputPath;      // a frame pattern with --animate
  int Width = 640;
  int Height = 480;
  bool EdgeTrace = false;
  int MinSubdivision = 1;
  int Threads = 0;  // 0: one per core
  bool Help = false;
  bool Version = false;
  bool SkipExisting = false;

  // A smooth picture: N x N samples a pixel (0: the indexed picture), bits a component.
  int Supersample = 0;
  int Depth = 8;
  bool HasDepth = false;

  // Animation: the keys, the frame count and the frames this run renders.
  std::vector<std::string> KeyPaths;
  int64_t Frames = 0;
  bool Smooth = false;
  bool HasFrameRange = false;
  int64_t FirstFrame = 0;
  int64_t LastFrame = 0;

  // Posters: the tile this run renders, or the tiles to join.
  bool HasRegion = false;
  PictureRegion Region;
  bool Join = false;
  std::vector<std::string> TilePaths;

  bool Animate() const { return !KeyPaths.empty(); }
};

// Parses the command line. On a mistake returns false with a message in `error`.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

// The picture size, samples, depth and scan of a smooth run, as the options ask for them.
void SetSmoothOptions(const RenderOptions& options, SmoothPictureSettings& settings);

extern const std::string kRenderUsage;
extern const char kRenderVersion[];

}  // namespace vexalon
