// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/temporary_files.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vexalon {

namespace {

enum SlotState { kFree, kFilling, kTracked };

struct Slot {
  std::atomic<int> State{kFree};
  char Name[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

// A frame being written beside a parameter file being saved, and room to spare.
Slot slots[8];

}  // namespace

int TrackTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int n = 0; n < int(sizeof slots / sizeof slots[0]); ++n) {
    int expected = kFree;
    if (!slots[n].State.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[n].Name, name.c_str(), name.size() + 1);
    slots[n].State.store(kTracked);
    return n;
  }
  return -1;
}

void UntrackTemporary(int slot) {
  if (slot >= 0) slots[slot].State.store(kFree);
}

void RemoveTrackedTemporaries() {
  for (Slot& slot : slots) {
    if (slot.State.load() == kTracked) ::unlink(slot.Name);
  }
}

}  // namespace vexalon
