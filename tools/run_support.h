// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

// Prints "vexalon-render: message" and returns status.
int Fail(int status, const std::string& message);

// Whether the path names an existing file (a link counts by its target).
bool FileExists(const std::string& path);

}  // namespace vexalon
