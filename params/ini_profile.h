// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// INI text read and written the way the Windows profile functions do it, on a
// file's whole contents held in memory.
//
// Reading: section and key names match in any letter case; blanks and tabs
// around names, "=" and values are dropped; one pair of matching quotes around
// a value is removed; lines starting with ";" are comments; only the first
// section of a name and the first key of a name in it count. The result is cut
// to 254 characters. The default is returned only when the section or the key
// is missing; "Key=" gives the empty text.
std::string GetProfileString(const std::string& fileText, const std::string& section,
                             const std::string& key, const std::string& defaultText);

// Whether the text holds a header of this section (in any letter case).
bool HasProfileSection(const std::string& fileText, const std::string& section);

// Returns fileText with the key set to value. An existing key line is replaced
// where it stands and keeps the key's spelling; a new key goes after the last
// key line of its section; a new section goes at the end. Lines written end in
// CR LF; every other byte stays as it was.
//
// A section, key or value that could not be read back as written (a line
// break anywhere, an empty key, "=" in the key, "]" in the section, or a key
// that would read as a comment or header) leaves the text unchanged.
std::string WriteProfileString(const std::string& fileText, const std::string& section,
                               const std::string& key, const std::string& value);

}  // namespace vexalon
