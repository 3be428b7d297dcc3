// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QRect>
#include <memory>

namespace vexalon {

class VexalonWindow;

// Where the main window goes when it is not maximised: three quarters of the
// screen's free area each way, centred, so that its frame and title bar fit
// too.
QRect NormalWindowGeometry(const QRect& available);

// The application: makes the main window with the settings kept in the user's config folder
// and shows it where it last was, or maximised.
class VexalonApp : public QApplication {
 public:
  VexalonApp(int& argc, char** argv);
  ~VexalonApp() override;

  void InitMainWindow();
  VexalonWindow* MainWindow() const { return window_.get(); }

 private:
  std::unique_ptr<VexalonWindow> window_;
};

}  // namespace vexalon
