// SPDX-License-Identifier: GPL-3.0-or-later
// The refusals both programs share before anything is read or written: each kind's own, the
// depth, and what the output's format holds, in the words vexalon-render shows.

#include <gtest/gtest.h>

#include <string>

#include "jobs/output_formats.h"
#include "jobs/picture_render.h"

namespace vexalon {
namespace {

enum class Kind { Indexed, Smooth, Lit, Mesh };

RenderSettings SettingsOf(Kind kind) {
  RenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  if (kind == Kind::Smooth) settings.Samples = 2;
  if (kind == Kind::Lit) settings.Scene.Lighting.Renderer = RendererKind::Lit;
  if (kind == Kind::Mesh) settings.MeshCells = 16;
  return settings;
}

void Tile(RenderSettings& settings) {
  settings.HasRegion = true;
  settings.Region = {0, 0, 8, 8};
}

void EdgeTracedTile(RenderSettings& settings) {
  Tile(settings);
  settings.EdgeTrace = true;
}

TEST(RenderCheck, EachKindRefusesWhatItCannotMakeInTheRunsWords) {
  const struct {
    const char* what;
    Kind kind;
    void (*Change)(RenderSettings&);
    const char* output;  // "" for none
    bool depthGiven;
    const char* message;  // "" when taken
  } cases[] = {
      {"a plain picture", Kind::Indexed, [](RenderSettings&) {}, "x.png", false, ""},
      {"its depth", Kind::Indexed, [](RenderSettings&) {}, "", true,
       "--depth belongs to --supersample (or to a lit picture)"},
      {"a smooth picture's depth", Kind::Smooth, [](RenderSettings&) {}, "x.png", true, ""},
      {"a lit picture's depth", Kind::Lit, [](RenderSettings&) {}, "x.png", true, ""},
      {"a tile of the plain scan", Kind::Indexed, Tile, "t.png", false, ""},
      {"an edge-traced tile", Kind::Indexed, EdgeTracedTile, "t.png", false,
       "--region renders with the plain scan only: leave out --edge-trace"},
      {"an edge-traced smooth tile", Kind::Smooth, EdgeTracedTile, "t.png", false,
       "--region renders with the plain scan only: leave out --edge-trace"},
      {"a smooth picture too large", Kind::Smooth,
       [](RenderSettings& s) {
         s.Width = 40000;
         s.Samples = 2;
       },
       "", false,
       "the 2-times picture of 40000x48 would be 80000x96 samples: at most 65535 on each side"},
      {"the edge trace of a lit scene", Kind::Lit, [](RenderSettings& s) { s.EdgeTrace = true; },
       "x.png", false,
       "--edge-trace belongs to the classic renderers, and the scene is lit (Renderer=Lit in its "
       "[Lighting] section, or --lit): leave out --edge-trace"},
      {"a lit picture's samples", Kind::Lit, [](RenderSettings& s) { s.Samples = 9; }, "", false,
       "bad supersampling 9: give 1 to 8"},
      {"a kind's refusal before the output's", Kind::Lit,
       [](RenderSettings& s) { s.EdgeTrace = true; }, "x.bmp", true,
       "--edge-trace belongs to the classic renderers"},
      {"16 bits in a PNG", Kind::Smooth, [](RenderSettings& s) { s.Depth = 16; }, "x.png", true,
       ""},
      {"16 bits in a BMP", Kind::Smooth, [](RenderSettings& s) { s.Depth = 16; }, "x.bmp", true,
       "a BMP file holds 8-bit colours only: leave out --depth 16 or write a PNG"},
      {"16 lit bits in a BMP", Kind::Lit, [](RenderSettings& s) { s.Depth = 16; }, "x.bmp", true,
       "a BMP file holds 8-bit colours only: leave out --depth 16 or write a PNG"},
      {"16 lit bits in an OpenEXR file", Kind::Lit, [](RenderSettings& s) { s.Depth = 16; },
       "x.exr", true, ""},
      {"a transparent background in a BMP", Kind::Lit,
       [](RenderSettings& s) { s.Scene.Lighting.Background = BackgroundKind::Transparent; },
       "x.bmp", false,
       "a BMP file has no alpha channel for the transparent background (Background=Transparent): "
       "write a PNG or an OpenEXR file, or choose another background"},
      {"a classic OpenEXR file", Kind::Indexed, [](RenderSettings&) {}, "x.exr", false,
       "an OpenEXR file holds the passes of a lit picture"},
      {"a mesh's colours in a PLY file", Kind::Mesh,
       [](RenderSettings& s) { s.MeshColours = true; }, "m.ply", false, ""},
      {"a mesh's colours in an STL file", Kind::Mesh,
       [](RenderSettings& s) { s.MeshColours = true; }, "m.stl", false,
       "per-vertex colours need a PLY file, not STL: give -o MESH.ply"},
      {"a mesh's colours in an OBJ file", Kind::Mesh,
       [](RenderSettings& s) { s.MeshColours = true; }, "m.obj", false,
       "per-vertex colours need a PLY file, not OBJ: give -o MESH.ply"},
      {"a picture in a mesh's file", Kind::Indexed, [](RenderSettings&) {}, "m.stl", false,
       "a .stl file holds a mesh: give --mesh N"},
  };
  const PictureRender render;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings settings = SettingsOf(c.kind);
    c.Change(settings);
    OutputFormat format;
    std::string error;
    const bool hasOutput = *c.output != '\0';
    if (hasOutput) {
      ASSERT_TRUE(OutputFormatOf(c.output, format, error)) << error;
    }
    const bool taken = render.Check(settings, hasOutput ? &format : nullptr, c.depthGiven, error);
    EXPECT_EQ(taken, *c.message == '\0') << error;
    if (!taken) {
      EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
  }
}

}  // namespace
}  // namespace vexalon
