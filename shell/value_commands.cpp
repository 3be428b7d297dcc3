#include "shell/main_window.h"

namespace vexalon {

void VexalonWindow::CmLoadValues() {}
void VexalonWindow::CmSaveValues() {}

}  // namespace vexalon
