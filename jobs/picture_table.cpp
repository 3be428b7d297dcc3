// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/picture_table.h"

#include "image/color_settings.h"
#include "image/palette_file.h"

namespace vexalon {

ColorTable BuiltInTable() {
  // A record of its own: the program-wide one belongs to the window's colour editor.
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  return GradientTable(settings);
}

bool PictureTable(const std::string& palettePath, ColorTable& table, std::string& error) {
  table = BuiltInTable();
  if (palettePath.empty()) return true;
  const IoResult loaded = LoadPaletteFile(palettePath, table);
  if (!loaded) error = loaded.Message;
  return bool(loaded);
}

}  // namespace vexalon
