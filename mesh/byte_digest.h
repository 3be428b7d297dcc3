// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexalon {

// FNV-1a over bytes, 64 bits, continued chunk by chunk: what a part file's sections and its
// shared planes are checked against when the parts are joined.
constexpr uint64_t kByteDigestStart = 0xcbf29ce484222325u;

inline uint64_t DigestBytes(uint64_t digest, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t n = 0; n < size; ++n) digest = (digest ^ bytes[n]) * 0x100000001b3u;
  return digest;
}

}  // namespace vexalon
