// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/duration_text.h"

#include <cstdio>

namespace vexalon {

std::string DurationText(double seconds) {
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds < 3600) {
    const long whole = long(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    const long minutes = long(seconds / 60 + 0.5);
    std::snprintf(text, sizeof text, "%ld h %02ld min", minutes / 60, minutes % 60);
  }
  return text;
}

}  // namespace vexalon
