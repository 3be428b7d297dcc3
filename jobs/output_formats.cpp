// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/output_formats.h"

#include "common/file_name.h"
#include "jobs/smooth_file.h"

namespace vexalon {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = [] {
    std::vector<OutputFormat> rows;
    for (const PictureFormatEntry& entry : PictureFormats()) {
      rows.push_back({entry.Ending, OutputKind::Picture, entry.Format, entry.HoldsTiles});
    }
    // The lit renderer's passes, through Debian's OpenEXR library.
    rows.push_back({".exr", OutputKind::Passes, PictureFormat::Png, true});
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

namespace {

bool TakesLit(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  if (format.Kind == OutputKind::Passes) return true;
  if (settings.LitAlpha() && format.Picture == PictureFormat::Bmp) {
    error =
        "a BMP file has no alpha channel for the transparent background (Background=Transparent):"
        " write a PNG or an OpenEXR file, or choose another background";
    return false;
  }
  return SmoothFormatTakes(format.Picture, settings.Depth, error);
}

}  // namespace

bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  const RenderKind kind = settings.Kind();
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
  return kind != RenderKind::Smooth || SmoothFormatTakes(format.Picture, settings.Depth, error);
}

}  // namespace vexalon
