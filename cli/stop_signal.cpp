// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stop_signal.h"

#include <signal.h>

#include <cstdlib>

#include "common/temporary_files.h"

namespace vexalon {

namespace {

std::atomic<int> stopSignal{0};
std::atomic<bool> stopRequested{false};
std::atomic<int> stopMode{int(StopMode::AtOnce)};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free flags");

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: unlink(2) of the tracked names, sigaction, raise. The signal is
// blocked while its handler runs; raised again with the default action, it ends the process as
// soon as the handler returns.
void OnStopSignal(int signal) {
  const bool again = stopSignal.exchange(signal) != 0;
  stopRequested.store(true);
  if (!again && stopMode.load() == int(StopMode::AtNextPoll)) return;
  RemoveTrackedTemporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  ::raise(signal);
}

}  // namespace

void CatchStopSignals(StopMode mode) {
  stopMode.store(int(mode));
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;  // the file being written goes on being written
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) {
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int StopSignal() {
  return stopSignal.load();
}

const std::atomic<bool>& StopRequested() {
  return stopRequested;
}

void EndByStopSignal() {
  const int signal = stopSignal.load();
  RemoveTrackedTemporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // only if the signal is blocked
}

}  // namespace vexalon
