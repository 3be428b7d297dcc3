// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/output_formats.h"

#include "common/file_name.h"
#include "jobs/smooth_file.h"

namespace vexalon {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = [] {
    std::vector<OutputFormat> rows;
    for (const PictureFormatEntry& entry : PictureFormats()) {
      rows.push_back({entry.Ending, OutputKind::Picture, entry.Format});
    }
    for (const VideoFormatEntry& entry : VideoFormats()) {
      rows.push_back({entry.Ending, OutputKind::Video, PictureFormat::Png, entry.Format});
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

bool OutputTakes(const OutputFormat& format, const RenderSettings& settings, std::string& error) {
  if (format.Kind == OutputKind::Video) {
    if (!settings.HasRegion) return true;
    error = "a video holds whole pictures: a tile is written as a PNG, give -o TILE.png";
    return false;
  }
  const PictureFormatEntry& picture = EntryOf(format.Picture);
  if (settings.HasRegion && !picture.HoldsTiles) {
    error = "a tile is written as a PNG: give -o TILE.png";
    return false;
  }
  return settings.Kind() != RenderKind::Smooth ||
         SmoothFormatTakes(format.Picture, settings.Depth, error);
}

}  // namespace vexalon
