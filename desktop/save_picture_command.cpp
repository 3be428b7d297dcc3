// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_io.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "image/picture_file.h"

namespace vexalon {

namespace {

// In the formats' order: the index of the chosen filter is that of its format.
QStringList PictureFilters() {
  QStringList filters;
  for (const PictureFormatEntry& entry : PictureFormats()) {
    filters << QString::fromUtf8(entry.DialogFilter);
  }
  return filters;
}

}  // namespace

// The picture with the colour table in force, as vexalon-render writes it (with
// smoothing, as its --supersample writes it). A name ending in .png or .bmp gets
// that format, any other the chosen filter's.
void VexalonWindow::CmSavePicture() {
  if (ShowsLitPicture()) return SaveLitPicture();
  const ChosenFile chosen = ChoosePictureFile(PictureFilters());
  if (chosen.Path.isEmpty()) return;
  const std::string path = SystemPath(chosen.Path);
  const std::vector<PictureFormatEntry>& formats = PictureFormats();
  const bool listed = chosen.Filter >= 0 && std::size_t(chosen.Filter) < formats.size();
  const PictureFormat format = PictureFormatOf(
      path, listed ? formats[std::size_t(chosen.Filter)].Format : PictureFormat::Png);
  const IoResult result =
      Smooth ? WriteFileAtomically(path, EncodeSmoothPicture(Smooth->Picture(), format))
             : SavePictureFile(path, *Image, format);
  if (!result) ShowError(FailureText(result) + QStringLiteral("\nThe picture was not saved."));
}

}  // namespace vexalon
