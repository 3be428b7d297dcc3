// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "common/io_result.h"
#include "image/indexed_image.h"
#include "image/true_colour_image.h"

namespace vexalon {

// The picture files the programs write: of the indexed picture, the pixel values are the
// indices and the palette is the image's colour table; of a smooth picture, red, green, blue.
enum class PictureFormat { Png, Bmp };

// Everything a format is: its name's ending, its filter in the save dialog, what it holds and
// its encoders. The one place a format is described.
struct PictureFormatEntry {
  PictureFormat Format;
  const char* Ending;        // ".png", in any letter case
  const char* DialogFilter;  // "PNG picture (*.png)"
  bool HoldsTiles;           // tiles of a poster are written in it
  int DeepestComponent;      // bits of a smooth picture's colour component it can hold
  std::string (*Indexed)(const IndexedImage& image, int threads);
  std::string (*TrueColour)(const TrueColourImage& image);
};

// The formats, in the save dialog's order.
const std::vector<PictureFormatEntry>& PictureFormats();
const PictureFormatEntry& EntryOf(PictureFormat format);

// The format a name asks for by its ending, ".png" or ".bmp" in any letter
// case; `otherwise` for every other name.
PictureFormat PictureFormatOf(const std::string& path, PictureFormat otherwise);

// The file's bytes: an 8-bit palette PNG (compressed on `threads` threads, 0: every processor
// the process may use), or an 8-bit .bmp file.
std::string EncodePicture(const IndexedImage& image, PictureFormat format, int threads = 0);

// A smooth picture's bytes: an RGB PNG of its depth, or (8 bits only) a 24-bit .bmp file.
std::string EncodeSmoothPicture(const TrueColourImage& image, PictureFormat format);

// Writes the picture crash-safely; a failed save leaves an existing file as it was.
IoResult SavePictureFile(const std::string& path, const IndexedImage& image, PictureFormat format);

}  // namespace vexalon
