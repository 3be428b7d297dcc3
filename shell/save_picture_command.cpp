// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_file.h"
#include "shell/file_dialogs.h"
#include "shell/main_window.h"

namespace vexalon {

namespace {

// In this order: the index of the chosen filter is that of its format.
QStringList PictureFilters() {
  return {QStringLiteral("PNG picture (*.png)"), QStringLiteral("Windows bitmap (*.bmp)")};
}

}  // namespace

// The picture with the colour table in force, as vexalon-render writes it. A name
// ending in .png or .bmp gets that format, any other the chosen filter's.
void VexalonWindow::CmSavePicture() {
  const ChosenFile chosen = ChoosePictureFile(PictureFilters());
  if (chosen.Path.isEmpty()) return;
  const std::string path = SystemPath(chosen.Path);
  const PictureFormat format =
      PictureFormatOf(path, chosen.Filter == 1 ? PictureFormat::Bmp : PictureFormat::Png);
  const IoResult result = SavePictureFile(path, *Image, format);
  if (!result) ShowError(FailureText(result) + QStringLiteral("\nThe picture was not saved."));
}

}  // namespace vexalon
