// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/command_line.h"

namespace vexalon {

class VexalonWindow;

// Opens the files named on the command line as "Load Values" and "Load Palette"
// open them, a name relative to the working directory made absolute. A file
// that cannot be read is reported as those commands report it. Nothing is
// calculated.
void OpenStartFiles(VexalonWindow& window, const DesktopArguments& arguments);

}  // namespace vexalon
