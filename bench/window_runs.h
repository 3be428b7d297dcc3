// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"

namespace vexalon {

// "Calculate Fractal", and the window's events handled until the run has ended, its
// picture on the screen: what a user waits for.
inline void CalculateInWindow(VexalonWindow& window) {
  window.Command(kCmCalculate);
  while (window.Control.Calculating) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents();  // the last repaint
}

}  // namespace vexalon
