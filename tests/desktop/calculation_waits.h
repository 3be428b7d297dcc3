// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"

namespace vexalon {

// A calculation runs on its own thread and hands the window its pixels as events; a test
// lets the window handle them until the run has ended (or `ready` holds), within a limit
// that no machine reaches without a fault.
constexpr int kCalculationLimitMs = 120000;

// Handles the window's events until its calculation has ended; false at the limit.
inline bool WaitUntilIdle(VexalonWindow& window, int limitMs = kCalculationLimitMs) {
  return QTest::qWaitFor([&] { return !window.Control.Calculating; }, limitMs);
}

// "Calculate Fractal", and the run to its end.
inline void Calculate(VexalonWindow& window) {
  window.Command(kCmCalculate);
  EXPECT_TRUE(WaitUntilIdle(window)) << "the calculation did not end";
}

// Handles the window's events until `ready` holds, while the calculation runs; false when
// the run ended first or at the limit.
inline bool WaitDuringTheRun(VexalonWindow& window, const std::function<bool()>& ready,
                             int limitMs = kCalculationLimitMs) {
  return QTest::qWaitFor([&] { return !window.Control.Calculating || ready(); }, limitMs) &&
         window.Control.Calculating && ready();
}

}  // namespace vexalon
