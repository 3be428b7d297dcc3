// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// The temporary files being written at the moment, which a signal handler may remove before the
// program ends. Track returns a slot (or -1 when every slot is taken), Untrack frees it.
int TrackTemporary(const std::string& name);
void UntrackTemporary(int slot);

// Removes every tracked file; safe in a signal handler (atomics and unlink(2) only).
void RemoveTrackedTemporaries();

}  // namespace vexalon
