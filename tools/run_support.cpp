// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/run_support.h"

#include <sys/stat.h>

#include <cstdio>

#include "image/color_settings.h"
#include "image/palette_file.h"

namespace vexalon {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vexalon-render: %s\n", message.c_str());
  return status;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool PictureTable(const std::string& palettePath, ColorTable& table, std::string& error) {
  SetDefaultColors(ColorSettings);
  table = GradientTable(ColorSettings);
  if (palettePath.empty()) return true;
  const IoResult loaded = LoadPaletteFile(palettePath, table);
  if (!loaded) error = loaded.Message;
  return bool(loaded);
}

}  // namespace vexalon
