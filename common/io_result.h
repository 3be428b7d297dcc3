// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// Outcome of a file operation. A failure carries the system's error number and
// a message that names the file and the system's reason.
struct IoResult {
  bool Ok = true;
  int ErrorNumber = 0;
  std::string Message;

  explicit operator bool() const { return Ok; }

  static IoResult Success() { return {}; }
  static IoResult Failure(int errorNumber, std::string message) {
    return {false, errorNumber, std::move(message)};
  }
};

// "Cannot <action> "<path>": <strerror(errorNumber)>"
IoResult SystemFailure(const std::string& action, const std::string& path, int errorNumber);

}  // namespace vexalon
