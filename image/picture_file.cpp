#include "image/picture_file.h"

#include <vector>

#include "common/file_io.h"
#include "image/packed_dib.h"
#include "image/png_writer.h"

namespace vexalon {

namespace {

bool EndsWith(const std::string& path, const char (&ending)[5]) {
  if (path.size() < 4) return false;
  for (std::size_t n = 0; n < 4; ++n) {
    char c = path[path.size() - 4 + n];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[n]) return false;
  }
  return true;
}

}  // namespace

PictureFormat PictureFormatOf(const std::string& path, PictureFormat otherwise) {
  if (EndsWith(path, ".bmp")) return PictureFormat::Bmp;
  if (EndsWith(path, ".png")) return PictureFormat::Png;
  return otherwise;
}

std::string EncodePicture(const IndexedImage& image, PictureFormat format) {
  if (format == PictureFormat::Png) return EncodePalettePng(image);
  const std::vector<uint8_t> bmp = BmpFile(image);
  return std::string(bmp.begin(), bmp.end());
}

IoResult SavePictureFile(const std::string& path, const IndexedImage& image, PictureFormat format) {
  return WriteFileAtomically(path, EncodePicture(image, format));
}

}  // namespace vexalon
