// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "common/io_result.h"
#include "engine/lighting_record.h"
#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "params/value_text.h"

namespace vexalon {

// Section of a parameter file (*.VXN) that holds the fractal record: "Vexalon_v1.1". Its keys
// are the rows of kParameterFields.
extern const char ParameterSection[];

// Section that holds the lit renderer's settings: "Lighting", written after the record's
// section; its keys are the rows of kLightingFields.
extern const char LightingSection[];

// Reads every key of the record's section into record; a missing file text, section or
// key counts as its default text. A value text without a number leaves its
// field as it was. The 8-bit fields take the low 8 bits, the 16-bit fields the
// low 16; a Step, FineStep or block size of 0 is read as 1.
void ReadParameters(const std::string& fileText, ParameterRecord& record);

// Returns fileText with the 22 keys set from record, everything else kept.
std::string WriteParameters(const std::string& fileText, const ParameterRecord& record);

// Reads the [Lighting] section: a text without it, and every key it lacks, give the defaults.
// A value must be a number (one of the key's values) and nothing else, or one of the key's
// names in any letter case. Any other value, an empty one too, gives false and a message
// that names the key ("Softness=2 is not a number from 0 to 1"), and lighting stays as it was.
bool ReadLighting(const std::string& fileText, LightingRecord& lighting, std::string& error);

// Returns fileText with the [Lighting] keys set from lighting, the names written as the table
// spells them. Lighting equal to the defaults (the classic renderer's) is written only into a
// text that already has the section, so that a classic picture's file is byte for byte what
// it always was and a section read before still reads back as the record.
std::string WriteLighting(const std::string& fileText, const LightingRecord& lighting);

// Both sections. A bad [Lighting] value changes nothing of scene.
bool ReadScene(const std::string& fileText, SceneRecord& scene, std::string& error);
std::string WriteScene(const std::string& fileText, const SceneRecord& scene);

// Why the scene cannot be written, naming the key ("LightY is not a number" for a NaN, which
// no text reads back as; "Softness is not a number from 0 to 1"); "" when it can.
std::string UnwritableValue(const SceneRecord& scene);

// A missing or unreadable file is an error with the system's reason, a file without the
// record's section is one that names the file, and a bad [Lighting] value is one that names
// the file and the key; each leaves scene untouched. A file with the section takes the
// defaults of its missing keys, and the default lighting when it has no [Lighting].
IoResult LoadParameterFile(const std::string& path, SceneRecord& scene);

// Sets the keys in the file, creating it if missing and keeping whatever else it holds. A
// scene that UnwritableValue refuses is not written. An existing file that cannot be read is
// not overwritten. The file is replaced as a whole, so a failed save leaves the old one
// intact. A device or pipe (say /dev/stdout) is not read and gets the sections alone.
IoResult SaveParameterFile(const std::string& path, const SceneRecord& scene);

// A classic picture's values: the record with the default lighting.
IoResult SaveParameterFile(const std::string& path, const ParameterRecord& record);

}  // namespace vexalon
