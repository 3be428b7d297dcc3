#include "tools/picture_output.h"

#include <vector>

#include "image/packed_dib.h"
#include "image/png_writer.h"

namespace vexalon {

bool IsBmpPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ending = path.substr(path.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".bmp";
}

std::string EncodePicture(const IndexedImage& image, const std::string& path) {
  if (!IsBmpPath(path)) return EncodePalettePng(image);
  const std::vector<uint8_t> bmp = BmpFile(image);
  return std::string(bmp.begin(), bmp.end());
}

}  // namespace vexalon
