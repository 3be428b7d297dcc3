// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vexalon {

// What the desktop program's command line asks for, once Qt has taken its own
// options (-platform, -display, ...).
struct DesktopArguments {
  std::string ParamsPath;   // empty: the defaults
  std::string PalettePath;  // empty: the gradient
};

// Reads the arguments after the program's name. A name ending in MAP or PAL
// (any letter case) is a palette file, every other name a parameter file, so
// that a parameter file recognised by its contents opens whatever its name;
// "--" ends the options. On a mistake returns false with a message in `error`.
bool ParseDesktopArguments(const std::vector<std::string>& arguments, DesktopArguments& result,
                           std::string& error);

// The text to print when the raw command line asks for --help (or -h) or
// --version, the first of them; null otherwise. They are answered before the
// display is opened, so that they work without one.
const char* HelpOrVersionText(int argc, const char* const* argv);

// A name ending in MAP or PAL, in any letter case.
bool IsPaletteFileName(const std::string& path);

extern const char kDesktopUsage[];
extern const char kDesktopVersion[];

}  // namespace vexalon
