// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/output_formats.h"

#include <algorithm>

#include "common/file_name.h"
#include "jobs/smooth_file.h"

namespace vexalon {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = [] {
    std::vector<OutputFormat> rows;
    for (const PictureFormatEntry& entry : PictureFormats()) {
      rows.push_back({entry.Ending, OutputKind::Picture, entry.Format});
    }
    int meshes = 0;
    const MeshFormatRow* table = MeshFormatTable(meshes);
    for (int n = 0; n < meshes; ++n) {
      rows.push_back({table[n].Ending, OutputKind::Mesh, PictureFormat::Png, table[n].Format});
    }
    return rows;
  }();
  return formats;
}

bool OutputFormatOf(const std::string& path, OutputFormat& format, std::string& error) {
  const std::string ending = EndingOf(path);
  std::string endings;
  for (const OutputFormat& row : OutputFormats()) {
    if (ending.empty() ? row.Picture == PictureFormat::Png && row.Kind == OutputKind::Picture
                       : EndsWithIgnoringCase(ending, row.Ending) &&
                             ending.size() == std::string(row.Ending).size()) {
      format = row;
      return true;
    }
    endings += std::string(endings.empty() ? "" : " or ") + row.Ending;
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

// A mesh and a picture go into files of their own kinds; colours only where the format has them.
bool MeshOutputTakes(const OutputFormat& format, const RenderSettings& settings,
                     std::string& error) {
  const bool mesh = settings.Kind() == RenderKind::Mesh;
  if (mesh != (format.Kind == OutputKind::Mesh)) {
    error = mesh ? "a mesh is written as .stl, .ply or .obj: give -o MESH.stl"
                 : std::string("a ") + format.Ending + " file holds a mesh: give --mesh N";
    return false;
  }
  if (mesh && settings.MeshColours && !MeshFormatInfo(format.Mesh).TakesColours) {
    error = std::string("per-vertex colours need a PLY file, not ") +
            MeshFormatInfo(format.Mesh).Name + ": give -o MESH.ply";
    return false;
  }
  return true;
}

bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  if (!MeshOutputTakes(format, settings, error)) return false;
  if (format.Kind == OutputKind::Mesh) return true;
  const PictureFormatEntry& picture = EntryOf(format.Picture);
  if (settings.HasRegion && !picture.HoldsTiles) {
    error = "a tile is written as a PNG: give -o TILE.png";
    return false;
  }
  return settings.Kind() != RenderKind::Smooth ||
         SmoothFormatTakes(format.Picture, settings.Depth, error);
}

}  // namespace vexalon
