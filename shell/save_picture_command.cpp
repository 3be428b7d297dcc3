// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_io.h"
#include "image/picture_file.h"
#include "image/true_colour_bmp.h"
#include "image/true_colour_png.h"
#include "shell/file_dialogs.h"
#include "shell/main_window.h"

namespace vexalon {

namespace {

// In this order: the index of the chosen filter is that of its format.
QStringList PictureFilters() {
  return {QStringLiteral("PNG picture (*.png)"), QStringLiteral("Windows bitmap (*.bmp)")};
}

// The smooth picture's file: an 8-bit RGB PNG or a 24-bit BMP.
IoResult SaveSmoothPicture(const std::string& path, const SmoothPicture& smooth,
                           PictureFormat format) {
  if (format == PictureFormat::Png) {
    return WriteFileAtomically(path, EncodeTrueColourPng(smooth.Picture()));
  }
  const std::vector<uint8_t> bmp = Bmp24File(smooth.Picture());
  return WriteFileAtomically(path, std::string(bmp.begin(), bmp.end()));
}

}  // namespace

// The picture with the colour table in force, as vexalon-render writes it (with
// smoothing, as its --supersample writes it). A name ending in .png or .bmp gets
// that format, any other the chosen filter's.
void VexalonWindow::CmSavePicture() {
  const ChosenFile chosen = ChoosePictureFile(PictureFilters());
  if (chosen.Path.isEmpty()) return;
  const std::string path = SystemPath(chosen.Path);
  const PictureFormat format =
      PictureFormatOf(path, chosen.Filter == 1 ? PictureFormat::Bmp : PictureFormat::Png);
  const IoResult result =
      Smooth ? SaveSmoothPicture(path, *Smooth, format) : SavePictureFile(path, *Image, format);
  if (!result) ShowError(FailureText(result) + QStringLiteral("\nThe picture was not saved."));
}

}  // namespace vexalon
