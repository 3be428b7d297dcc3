// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/output_formats.h"

#include <algorithm>

#include "common/file_name.h"

namespace vexalon {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = [] {
    std::vector<OutputFormat> rows;
    for (const PictureFormatEntry& entry : PictureFormats()) {
      rows.push_back({entry.Ending, OutputKind::Picture, entry.Format, MeshFormat::Stl,
                      entry.HoldsTiles, VideoFormat::Mp4, entry.DeepestComponent});
    }
    // The lit renderer's passes, through Debian's OpenEXR library: 32-bit floats.
    rows.push_back({".exr", OutputKind::Passes, PictureFormat::Png, MeshFormat::Stl, true,
                    VideoFormat::Mp4, 32});
    int meshes = 0;
    const MeshFormatRow* table = MeshFormatTable(meshes);
    for (int n = 0; n < meshes; ++n) {
      rows.push_back({table[n].Ending, OutputKind::Mesh, PictureFormat::Png, table[n].Format, false,
                      VideoFormat::Mp4, 8, &table[n]});
    }
    for (const VideoFormatEntry& entry : VideoFormats()) {
      rows.push_back({entry.Ending, OutputKind::Video, PictureFormat::Png, MeshFormat::Stl, false,
                      entry.Format});
    }
    return rows;
  }();
  return formats;
}

bool OutputFormatOf(const std::string& path, OutputFormat& format, std::string& error) {
  const std::string ending = EndingOf(path);
  std::string endings;
  const std::vector<OutputFormat>& rows = OutputFormats();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const OutputFormat& row = rows[n];
    if (ending.empty() ? row.Picture == PictureFormat::Png && row.Kind == OutputKind::Picture
                       : EndsWithIgnoringCase(ending, row.Ending) &&
                             ending.size() == std::string(row.Ending).size()) {
      format = row;
      return true;
    }
    endings += std::string(n == 0 ? "" : n + 1 == rows.size() ? " or " : ", ") + row.Ending;
  }
  error = "cannot write \"" + path + "\": \"" + ending +
          "\" is no format of Vexalon's; give a name ending in " + endings;
  return false;
}

const char kMeshPartEnding[] = ".part";

bool MeshPartFormatOf(const std::string& path, OutputFormat& format, std::string& error) {
  const std::string part = kMeshPartEnding;
  const std::string mesh = path.substr(0, path.size() - std::min(path.size(), part.size()));
  if (EndsWithIgnoringCase(path, part)) {
    for (const OutputFormat& row : OutputFormats()) {
      if (row.Kind == OutputKind::Mesh && EndingOf(mesh).size() == std::string(row.Ending).size() &&
          EndsWithIgnoringCase(mesh, row.Ending)) {
        format = row;
        return true;
      }
    }
  }
  error = "cannot write the part \"" + path +
          "\": a part file is named as its mesh with .part after it, say bulb.stl.part";
  return false;
}

namespace {

// A mesh and a picture go into files of their own kinds; colours only where the format has them.
bool MeshOutputTakes(const OutputFormat& format, const RenderSettings& settings,
                     std::string& error) {
  const bool mesh = settings.Kind() == RenderKind::Mesh;
  if (mesh != (format.Kind == OutputKind::Mesh)) {
    error = mesh ? "a mesh is written as .stl, .ply or .obj: give -o MESH.stl"
                 : std::string("a ") + format.Ending + " file holds a mesh: give --mesh N";
    return false;
  }
  if (mesh && settings.MeshColours && !format.MeshRow->TakesColours) {
    error = std::string("per-vertex colours need a PLY file, not ") + format.MeshRow->Name +
            ": give -o MESH.ply";
    return false;
  }
  return true;
}

bool TakesLit(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  if (format.Kind == OutputKind::Passes) return true;
  if (settings.LitAlpha() && format.Picture == PictureFormat::Bmp) {
    error =
        "a BMP file has no alpha channel for the transparent background (Background=Transparent):"
        " write a PNG or an OpenEXR file, or choose another background";
    return false;
  }
  return SmoothFormatTakes(format, settings.Depth, error);
}

}  // namespace

bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  if (!MeshOutputTakes(format, settings, error)) return false;
  if (format.Kind == OutputKind::Video) {
    if (!settings.HasRegion) return true;
    error = "a video holds whole pictures: a tile is written as a PNG, give -o TILE.png";
    return false;
  }
  const RenderKind kind = settings.Kind();
  if (kind == RenderKind::Mesh) return true;
  if (settings.HasRegion && !format.HoldsTiles) {
    error = kind == RenderKind::Lit
                ? "a tile of a lit picture is written as a PNG or an OpenEXR file: give -o "
                  "TILE.png or -o TILE.exr"
                : "a tile is written as a PNG: give -o TILE.png";
    return false;
  }
  if (kind == RenderKind::Lit) return TakesLit(format, settings, error);
  if (format.Kind == OutputKind::Passes) {
    error =
        "an OpenEXR file holds the passes of a lit picture, and this scene is drawn by the "
        "classic renderer: give --lit, or Renderer=Lit in the [Lighting] section, or write "
        "a .png or .bmp file";
    return false;
  }
  return kind != RenderKind::Smooth || SmoothFormatTakes(format, settings.Depth, error);
}

bool SmoothFormatTakes(const OutputFormat& format, int depth, std::string& error) {
  if (depth > format.DeepestComponent) {
    error = "a BMP file holds 8-bit colours only: leave out --depth 16 or write a PNG";
    return false;
  }
  return true;
}

}  // namespace vexalon
