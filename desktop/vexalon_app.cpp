// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/vexalon_app.h"

#include <QScreen>

#include "desktop/main_window.h"

namespace vexalon {

QRect NormalWindowGeometry(const QRect& available) {
  const QSize size(available.width() * 3 / 4, available.height() * 3 / 4);
  return {available.left() + (available.width() - size.width()) / 2,
          available.top() + (available.height() - size.height()) / 2, size.width(), size.height()};
}

VexalonApp::VexalonApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Vexalon v1.2b"));
  // Lets the desktop find the installed menu entry and icon (packaging/) for the window.
  setDesktopFileName(QStringLiteral("org.vexalon.Vexalon"));
}

VexalonApp::~VexalonApp() = default;

void VexalonApp::InitMainWindow() {
  window_ = std::make_unique<VexalonWindow>();
  window_->UseSettings(std::make_unique<WindowSettings>(WindowSettings::DefaultPath()));
  // Where it was when it was last closed; else maximised, and un-maximised it fits the
  // screen's free area, its frame too.
  if (window_->RestoreGeometry()) return window_->show();
  if (QScreen* screen = primaryScreen()) {
    window_->setGeometry(NormalWindowGeometry(screen->availableGeometry()));
  }
  window_->showMaximized();
}

}  // namespace vexalon
