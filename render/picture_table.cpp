// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/picture_table.h"

#include "image/color_settings.h"
#include "image/palette_file.h"

namespace vexalon {

bool PictureTable(const std::string& palettePath, ColorTable& table, std::string& error) {
  SetDefaultColors(ColorSettings);
  table = GradientTable(ColorSettings);
  if (palettePath.empty()) return true;
  const IoResult loaded = LoadPaletteFile(palettePath, table);
  if (!loaded) error = loaded.Message;
  return bool(loaded);
}

}  // namespace vexalon
