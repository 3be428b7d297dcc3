// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <functional>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"

namespace vexalon {

// Starts calculations through the menu until one of them, while it runs and
// once `ready` holds, gives `act` its turn in the run's event dispatch; returns
// whether it did. A run dispatches events at most every few milliseconds, and
// its workers evaluate far ahead of the drawing: on a busy machine a quick run
// whose first dispatch came before `ready` held can draw all the rest before
// the next one. Such a run is over before the test could act; another starts.
inline bool ActDuringARun(VexalonWindow& window, const std::function<bool()>& ready,
                          const std::function<void()>& act) {
  bool acted = false;
  QTimer turn;
  turn.setInterval(0);  // at every dispatch
  QObject::connect(&turn, &QTimer::timeout, [&] {
    if (!window.Control.Calculating || !ready()) return;
    turn.stop();
    acted = true;
    act();
  });
  // Far more runs than a loaded machine ever spoils in a row; a program whose
  // runs never dispatch events gives up here instead of looping on.
  for (int run = 0; run < 200 && !acted; ++run) {
    turn.start();
    window.Command(kCmCalculate);  // returns when the run has ended
    turn.stop();
  }
  return acted;
}

}  // namespace vexalon
