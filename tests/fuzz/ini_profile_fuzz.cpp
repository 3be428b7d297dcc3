// SPDX-License-Identifier: GPL-3.0-or-later
// INI text of any content: reading never faults and never gives more than 254 characters, and a
// write either leaves the text as it was (a name or value that could not be read back) or sets
// exactly the one key: it reads back as written, writing it again changes nothing, and a
// neighbouring key keeps its value.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "params/ini_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace vexalon {
namespace {

const char Missing[] = "\x01missing\x01";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (Lower(a[n]) != Lower(b[n])) return false;
  }
  return true;
}

// The value as the reader hands it back: blanks dropped, one pair of quotes removed, cut.
std::string AsRead(const std::string& value) {
  std::string text = Trim(value);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  if (text.size() > 254) text.resize(254);
  return text;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The names and values that can be read back as written.
bool Writable(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string::npos) return false;
  if (key.empty() || key.find('=') != std::string::npos) return false;
  return key[0] != ';' && key[0] != '[';
}

}  // namespace
}  // namespace vexalon

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vexalon;
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(40);
  const std::string key = input.ConsumeRandomLengthString(40);
  const std::string other = input.ConsumeRandomLengthString(40);
  const std::string value = input.ConsumeRandomLengthString(300);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::string before = GetProfileString(text, section, key, Missing);
  FuzzCheck(before.size() <= 254 || before == Missing, "a value read is at most 254 characters");
  const std::string otherBefore = GetProfileString(text, section, other, Missing);

  const std::string written = WriteProfileString(text, section, key, value);
  if (!Writable(Trim(section), Trim(key), value)) {
    FuzzCheck(written == text, "a refused write leaves the text as it was");
    return 0;
  }
  FuzzCheck(GetProfileString(written, section, key, Missing) == AsRead(value),
            "a written key reads back");
  FuzzCheck(WriteProfileString(written, section, key, value) == written,
            "writing the same key again changes nothing");
  if (!SameName(Trim(other), Trim(key))) {
    FuzzCheck(GetProfileString(written, section, other, Missing) == otherBefore,
              "another key of the section keeps its value");
  }
  return 0;
}
