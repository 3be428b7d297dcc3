// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_line.h"

#include <cstring>

#include "common/file_name.h"
#include "image/palette_file.h"

namespace vexalon {

const char kDesktopUsage[] =
    "Usage: vexalon [OPTION]... [FILE]...\n"
    "Shows three-dimensional views of quaternion Julia sets.\n"
    "\n"
    "Each FILE is opened at the start: a palette file (a name ending in MAP or PAL,\n"
    "any letter case) as \"Load Palette\" loads it, any other file as a parameter\n"
    "file, as \"Load Values\" loads it. Give at most one of each. A file that cannot\n"
    "be read is reported, and the program starts with the defaults. Nothing is\n"
    "calculated until \"Calculate Fractal\" is chosen.\n"
    "\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -display DISPLAY, are taken too.\n"
    "Exit status: 0 when the program ends normally, 2 for a mistake on the command\n"
    "line.\n";

const char kDesktopVersion[] = "vexalon " VEXALON_VERSION "\n";

namespace {

// Puts the file in its slot; a second file of the same kind is a mistake.
bool TakeFile(const std::string& path, std::string& slot, const char* kind, std::string& error) {
  if (!slot.empty()) {
    error = std::string("more than one ") + kind + " file: '" + slot + "' and '" + path + "'";
    return false;
  }
  slot = path;
  return true;
}

}  // namespace

bool IsPaletteFileName(const std::string& path) {
  return EndsWithIgnoringCase(path, "MAP") || IsJascPalettePath(path);
}

bool ParseDesktopArguments(const std::vector<std::string>& arguments, DesktopArguments& result,
                           std::string& error) {
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
      continue;
    }
    if (options && argument.size() > 1 && argument[0] == '-') {
      error = "unknown option '" + argument + "'";
      return false;
    }
    if (argument.empty()) {
      error = "an empty file name";
      return false;
    }
    const bool palette = IsPaletteFileName(argument);
    if (!TakeFile(argument, palette ? result.PalettePath : result.ParamsPath,
                  palette ? "palette" : "parameter", error)) {
      return false;
    }
  }
  return true;
}

const char* HelpOrVersionText(int argc, const char* const* argv) {
  for (int n = 1; n < argc; ++n) {
    if (std::strcmp(argv[n], "--") == 0) return nullptr;
    if (std::strcmp(argv[n], "--help") == 0 || std::strcmp(argv[n], "-h") == 0) {
      return kDesktopUsage;
    }
    if (std::strcmp(argv[n], "--version") == 0) return kDesktopVersion;
  }
  return nullptr;
}

}  // namespace vexalon
