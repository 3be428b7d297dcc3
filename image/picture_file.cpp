// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_file.h"

#include <vector>

#include "common/file_io.h"
#include "common/file_name.h"
#include "image/packed_dib.h"
#include "image/png_writer.h"

namespace vexalon {

PictureFormat PictureFormatOf(const std::string& path, PictureFormat otherwise) {
  if (EndsWithIgnoringCase(path, ".bmp")) return PictureFormat::Bmp;
  if (EndsWithIgnoringCase(path, ".png")) return PictureFormat::Png;
  return otherwise;
}

std::string EncodePicture(const IndexedImage& image, PictureFormat format, int threads) {
  if (format == PictureFormat::Png) return EncodePalettePng(image, threads);
  const std::vector<uint8_t> bmp = BmpFile(image);
  return std::string(bmp.begin(), bmp.end());
}

IoResult SavePictureFile(const std::string& path, const IndexedImage& image, PictureFormat format) {
  return WriteFileAtomically(path, EncodePicture(image, format));
}

}  // namespace vexalon
