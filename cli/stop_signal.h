// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace vexalon {

// What a stop signal (SIGTERM from a scheduler, SIGINT or SIGHUP from a user) does to the run.
enum class StopMode {
  // The run ends at once by the signal; the temporary file of any file being written is removed,
  // and files finished before stay.
  AtOnce,
  // The run stops at its next poll (within a second: the evaluation watches StopRequested), so
  // that the files it has finished are written whole; then it ends by the same signal. A second
  // stop signal ends it at once.
  AtNextPoll,
};

// Catches the stop signals for the run. A signal that the process inherited as ignored stays
// ignored, as its parent asked: nohup ignores SIGHUP, and a shell without job control starts its
// background jobs with SIGINT ignored so that the terminal's interrupt reaches only the
// foreground. A scheduler's SIGTERM still ends such a run.
void CatchStopSignals(StopMode mode);

// The signal that asked the run to stop, or 0.
int StopSignal();

// True once a stop signal came: a flag for the evaluation to watch.
const std::atomic<bool>& StopRequested();

// Ends the process by the stop signal, as if it had not been caught.
[[noreturn]] void EndByStopSignal();

}  // namespace vexalon
