// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/region_scan_renderer.h"
#include "engine/scene_record.h"
#include "image/indexed_image.h"

namespace vexalon {

// What a render makes of the record. Each kind has its renderer (jobs/kind_renderer.h) and is
// taken by the output formats that hold it (jobs/output_formats.h).
enum class RenderKind {
  Indexed,  // the classic renderers' palette indices
  Smooth,   // the classic picture supersampled, in true colour
  Mesh,     // a mesh of the set (MeshCells)
  Lit,      // the lit renderer's passes (the scene's Renderer is Lit)
};
constexpr std::size_t kRenderKinds = 4;

// Everything one render needs, in one record: what vexalon-render's options parse into, what
// the window's animation job and its background pictures fill in.
struct RenderSettings {
  RenderSettings();  // the default scene, 640 x 480, the plain scan, the built-in colours

  // The records: the fractal record the classic renderers draw, and the lit renderer's
  // settings, whose Renderer chooses the lit kind.
  SceneRecord Scene;
  int Width = 640;  // the whole picture, in pixels
  int Height = 480;
  bool EdgeTrace = false;  // the edge-trace renderer instead of the plain scan
  int MinSubdivision = 1;
  // N x N samples a pixel: of a classic picture (0: the indexed picture, else a smooth one),
  // or of a lit one (0 and 1: one sample).
  int Samples = 0;
  int Depth = 8;  // bits of a smooth or lit picture's colour component, 8 or 16
  ColorTable Table{};
  bool HasRegion = false;  // only this rectangle of the picture: a tile
  PictureRegion Region;
  int Threads = 0;  // evaluation threads; 0: one per usable processor
  // Rows of a lit picture handed to the sink at once (0: as many as 32 MiB of samples hold), so
  // that a window can show the picture grow; the bits never depend on it.
  int LitBandRows = 0;
  // A mesh of the set in the view box instead of a picture (jobs/mesh_renderer.h): cells along
  // the box's longest edge (0: a picture), per-vertex colours from Table (PLY only), and the
  // slab MeshSlab of MeshSlabs that a run of a farm makes as a part file (MeshSlabs 0: the
  // whole mesh).
  int MeshCells = 0;
  bool MeshColours = false;
  int MeshSlab = 0;
  int MeshSlabs = 0;

  RenderKind Kind() const {
    if (MeshCells > 0) return RenderKind::Mesh;
    if (Scene.Lighting.Renderer == RendererKind::Lit) return RenderKind::Lit;
    return Samples > 0 ? RenderKind::Smooth : RenderKind::Indexed;
  }
  // N of a lit picture's N x N samples a pixel.
  int LitSamples() const { return Samples > 0 ? Samples : 1; }
  // Whether a lit picture's background is transparent: its files carry alpha.
  bool LitAlpha() const;
  // The rectangle rendered: the region, or the whole picture.
  PictureRegion Rendered() const;
  // Threads, or one per processor the process may use.
  int EvaluationThreads() const;
};

// The rendered size as the run's messages give it: "640 x 480 pixels", with " at 3 x 3
// samples" for a smooth picture; "640 x 480 lit pixels" for a lit one, and " at 2 x 2
// samples" where it has more than one; "a mesh of 256 cells along the box's longest edge".
std::string RenderedSizeText(const RenderSettings& settings);

// What a lit picture's pixels depend on besides their place, as a 64-bit key that its tiles
// record: the fractal record, the lighting, the colour table, N and the picture's size (FNV-1a
// over the fields' values, floats by their bits).
uint64_t LitSceneKey(const RenderSettings& settings);

}  // namespace vexalon
