// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <memory>

namespace vexalon {

class VexalonWindow;

// The application: makes the main window and shows it maximised.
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
