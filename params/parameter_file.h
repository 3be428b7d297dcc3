// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "common/io_result.h"
#include "engine/parameter_record.h"
#include "params/value_text.h"

namespace vexalon {

// Section of a parameter file (*.VXN) that holds the record: "Vexalon_v1.1".
extern const char ParameterSection[];

// One key of the section and the text a reader takes when the key is missing.
struct ParameterKey {
  const char* Key;
  const char* DefaultText;
};

// The 22 keys in the order they are written and read, one per record field.
extern const ParameterKey ParameterKeys[22];

// Reads every key of the section into record; a missing file text, section or
// key counts as its default text. A value text without a number leaves its
// field as it was. The 8-bit fields take the low 8 bits, the 16-bit fields the
// low 16; a Step, FineStep or block size of 0 is read as 1.
void ReadParameters(const std::string& fileText, ParameterRecord& record);

// Returns fileText with the 22 keys set from record, everything else kept.
std::string WriteParameters(const std::string& fileText, const ParameterRecord& record);

// A missing or unreadable file is an error with the system's reason, and a
// file without the section is one that names the file; either leaves record
// untouched. A file with the section takes the defaults of its missing keys.
IoResult LoadParameterFile(const std::string& path, ParameterRecord& record);

// Sets the 22 keys in the file, creating it if missing and keeping whatever
// else it holds. An existing file that cannot be read is not overwritten. The
// file is replaced as a whole, so a failed save leaves the old one intact. A
// device or pipe (say /dev/stdout) is not read and gets the section alone.
IoResult SaveParameterFile(const std::string& path, const ParameterRecord& record);

}  // namespace vexalon
