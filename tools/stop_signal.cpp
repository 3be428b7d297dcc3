// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/stop_signal.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace vexalon {

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

void OnStopSignal(int signal) {
  stopSignal.store(signal);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;  // the file being written goes on being written
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() {
  return stopSignal.load();
}

void EndByStopSignal() {
  const int signal = stopSignal.load();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);  // only if the signal is blocked
}

}  // namespace vexalon
