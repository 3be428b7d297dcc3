// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/file_arguments.h"

#include <QFile>
#include <QFileInfo>

#include "desktop/main_window.h"

namespace vexalon {

namespace {

QString AbsolutePath(const std::string& path) {
  return QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
}

}  // namespace

void OpenStartFiles(VexalonWindow& window, const DesktopArguments& arguments) {
  if (!arguments.ParamsPath.empty()) window.LoadValuesFrom(AbsolutePath(arguments.ParamsPath));
  if (!arguments.PalettePath.empty()) window.LoadPaletteFrom(AbsolutePath(arguments.PalettePath));
}

}  // namespace vexalon
