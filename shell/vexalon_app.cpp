// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/vexalon_app.h"

#include <QScreen>

#include "shell/main_window.h"

namespace vexalon {

VexalonApp::VexalonApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Vexalon v1.2b"));
  // Lets the desktop find the installed menu entry and icon (packaging/) for the window.
  setDesktopFileName(QStringLiteral("org.vexalon.Vexalon"));
}

VexalonApp::~VexalonApp() = default;

void VexalonApp::InitMainWindow() {
  window_ = std::make_unique<VexalonWindow>();
  // Covers the screen also where no window manager acts on the maximised state.
  if (QScreen* screen = primaryScreen()) window_->setGeometry(screen->availableGeometry());
  window_->showMaximized();
}

}  // namespace vexalon
