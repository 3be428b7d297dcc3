// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_file.h"

#include <stdexcept>
#include <vector>

#include "common/file_io.h"
#include "common/file_name.h"
#include "image/packed_dib.h"
#include "image/png_writer.h"
#include "image/true_colour_bmp.h"
#include "image/true_colour_png.h"

namespace vexalon {

namespace {

std::string Bytes(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

const std::vector<PictureFormatEntry>& PictureFormats() {
  static const std::vector<PictureFormatEntry> formats = {
      {PictureFormat::Png, ".png", "PNG picture (*.png)", true, 16,
       [](const IndexedImage& image, int threads) { return EncodePalettePng(image, threads); },
       [](const TrueColourImage& image) { return EncodeTrueColourPng(image); }},
      {PictureFormat::Bmp, ".bmp", "Windows bitmap (*.bmp)", false, 8,
       [](const IndexedImage& image, int) { return Bytes(BmpFile(image)); },
       [](const TrueColourImage& image) { return Bytes(Bmp24File(image)); }},
  };
  return formats;
}

const PictureFormatEntry& EntryOf(PictureFormat format) {
  for (const PictureFormatEntry& entry : PictureFormats()) {
    if (entry.Format == format) return entry;
  }
  throw std::invalid_argument("no such picture format");
}

PictureFormat PictureFormatOf(const std::string& path, PictureFormat otherwise) {
  for (const PictureFormatEntry& entry : PictureFormats()) {
    if (EndsWithIgnoringCase(path, entry.Ending)) return entry.Format;
  }
  return otherwise;
}

std::string EncodePicture(const IndexedImage& image, PictureFormat format, int threads) {
  return EntryOf(format).Indexed(image, threads);
}

std::string EncodeSmoothPicture(const TrueColourImage& image, PictureFormat format) {
  return EntryOf(format).TrueColour(image);
}

IoResult SavePictureFile(const std::string& path, const IndexedImage& image, PictureFormat format) {
  return WriteFileAtomically(path, EncodePicture(image, format));
}

}  // namespace vexalon
