// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "common/io_result.h"
#include "image/indexed_image.h"

namespace vexalon {

// The picture files the programs write: the pixel values are the indices, the
// palette is the image's colour table.
enum class PictureFormat { Png, Bmp };

// The format a name asks for by its ending, ".png" or ".bmp" in any letter
// case; `otherwise` for every other name.
PictureFormat PictureFormatOf(const std::string& path, PictureFormat otherwise);

// The file's bytes: an 8-bit palette PNG (compressed on `threads` threads, 0: every processor
// the process may use), or an 8-bit .bmp file.
std::string EncodePicture(const IndexedImage& image, PictureFormat format, int threads = 0);

// Writes the picture crash-safely; a failed save leaves an existing file as it was.
IoResult SavePictureFile(const std::string& path, const IndexedImage& image, PictureFormat format);

}  // namespace vexalon
