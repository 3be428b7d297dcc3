#include "shell/main_window.h"

namespace vexalon {

void VexalonWindow::CmEditPalette() {}
void VexalonWindow::CmLoadPalette() {}
void VexalonWindow::CmSavePalette() {}

}  // namespace vexalon
