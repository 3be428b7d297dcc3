// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/usable_cpus.h"

#include <sched.h>

#include <thread>

namespace vexalon {

int UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : int(cores);
}

}  // namespace vexalon
