// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vexalon {

// The folder of the example files installed with the program: share/vexalon/examples beside
// the program's bin folder (also in a build folder), else under the system's data folders.
// Empty when there is none.
QString ExamplesFolder();

}  // namespace vexalon
