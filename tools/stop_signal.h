// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexalon {

// A run that a scheduler cancels (SIGTERM) or a user interrupts (SIGINT, SIGHUP) stops at its
// next poll instead of at once, so that the files it has finished are written whole and no
// temporary file is left behind; then it ends by the same signal.
void CatchStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();

// Ends the process by the stop signal, as if it had not been caught.
[[noreturn]] void EndByStopSignal();

}  // namespace vexalon
