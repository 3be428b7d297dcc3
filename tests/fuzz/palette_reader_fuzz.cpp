// SPDX-License-Identifier: GPL-3.0-or-later
// Palette files of any content: both layouts read without fault, the file reader agrees with the
// reader of bytes in memory, and whatever table a file gives is saved and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/indexed_image.h"
#include "image/palette_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace vexalon {
namespace {

// Entries that no file line is likely to give, so that a kept entry shows.
ColorTable Pattern() {
  ColorTable table;
  for (std::size_t n = 0; n < table.size(); ++n) {
    table[n] = {static_cast<uint8_t>(n), static_cast<uint8_t>(255 - n),
                static_cast<uint8_t>(n * 7)};
  }
  return table;
}

void CheckLayout(const std::string& bytes, bool jasc) {
  ColorTable table = Pattern();
  ReadPalette(bytes, jasc, table);

  const std::string saved = FormatPalette(table, jasc);
  ColorTable again = Pattern();
  ReadPalette(saved, jasc, again);
  FuzzCheck(again == table, "a saved table reads back unchanged");
}

}  // namespace
}  // namespace vexalon

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vexalon;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckLayout(bytes, false);
  CheckLayout(bytes, true);

  // The loader reads through a file stream in blocks; it must see the same lines.
  ColorTable fromMemory = Pattern();
  ReadPalette(bytes, false, fromMemory);
  ColorTable fromFile = Pattern();
  const MemoryFile file(bytes);
  FuzzCheck(static_cast<bool>(LoadPaletteFile(file.Path(), fromFile)), "a readable file loads");
  FuzzCheck(fromFile == fromMemory, "the file loader reads what the text reader reads");
  return 0;
}
