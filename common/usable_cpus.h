// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vexalon {

// The processors this process may run on (its CPU affinity, which a batch scheduler narrows),
// at least 1.
int UsableCpuCount();

}  // namespace vexalon
