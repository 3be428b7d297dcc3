#include "shell/main_window.h"

namespace vexalon {

void VexalonWindow::CmInitValues() {}

}  // namespace vexalon
