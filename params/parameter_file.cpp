// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/parameter_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/file_io.h"
#include "params/ini_profile.h"

namespace vexalon {

const char ParameterSection[] = "Vexalon_v1.1";

const ParameterKey ParameterKeys[22] = {
    {"MinX", "-1.33"},
    {"MinY", "-1.0"},
    {"MinZ", "-1.7"},
    {"MaxX", "1.33"},
    {"MaxY", "1.0"},
    {"MaxZ", "1.7"},
    {"LightX", "-1.0"},
    {"LightY", "1.0"},
    {"LightZ", "-3.0"},
    {"RotateX", "0.0"},
    {"RotateY", "0.0"},
    {"RotateZ", "0.0"},
    {"i", "-0.456426"},
    {"j", "0.510553"},
    {"k", "0.1224"},
    {"l", "-0.0924"},
    {"MaxIterations", "20"},
    {"4th-Dimension", "0.0"},
    {"Step", "200"},
    {"FineStep", "20"},
    {"HorizontalResolution", "1"},
    {"VerticalResolution", "1"},
};

namespace {

// Far more than any parameter file holds (the Windows profile functions stopped
// at 64 KB); a larger file is not one of ours and is neither read nor replaced.
constexpr std::size_t MaxFileBytes = 1u << 20;

// The record field behind each key, same order as ParameterKeys: exactly one
// of the three members is set. AtLeastOne marks the counts the renderers
// divide by or step with.
struct FieldOf {
  float ParameterRecord::*Float;
  uint16_t ParameterRecord::*Wide;
  uint8_t ParameterRecord::*Narrow;
  bool AtLeastOne;
};

constexpr FieldOf FloatField(float ParameterRecord::*field) {
  return {field, nullptr, nullptr, false};
}
constexpr FieldOf WideField(uint16_t ParameterRecord::*field, bool atLeastOne) {
  return {nullptr, field, nullptr, atLeastOne};
}
constexpr FieldOf NarrowField(uint8_t ParameterRecord::*field) {
  return {nullptr, nullptr, field, true};
}

const FieldOf Fields[22] = {
    FloatField(&ParameterRecord::MinX),
    FloatField(&ParameterRecord::MinY),
    FloatField(&ParameterRecord::MinZ),
    FloatField(&ParameterRecord::MaxX),
    FloatField(&ParameterRecord::MaxY),
    FloatField(&ParameterRecord::MaxZ),
    FloatField(&ParameterRecord::LightX),
    FloatField(&ParameterRecord::LightY),
    FloatField(&ParameterRecord::LightZ),
    FloatField(&ParameterRecord::RotateX),
    FloatField(&ParameterRecord::RotateY),
    FloatField(&ParameterRecord::RotateZ),
    FloatField(&ParameterRecord::i),
    FloatField(&ParameterRecord::j),
    FloatField(&ParameterRecord::k),
    FloatField(&ParameterRecord::l),
    WideField(&ParameterRecord::MaxIterations, false),
    FloatField(&ParameterRecord::FourthDimension),
    WideField(&ParameterRecord::Step, true),
    WideField(&ParameterRecord::FineStep, true),
    NarrowField(&ParameterRecord::HorizontalResolution),
    NarrowField(&ParameterRecord::VerticalResolution),
};

void ReadField(const FieldOf& field, const std::string& text, ParameterRecord& record) {
  if (field.Float) {
    ScanFloatValue(text, record.*field.Float);
    return;
  }
  uint32_t number = 0;
  if (!ScanUnsignedValue(text, number)) return;
  if (field.Wide) {
    uint16_t count = static_cast<uint16_t>(number);
    if (count == 0 && field.AtLeastOne) count = 1;
    record.*field.Wide = count;
  } else {
    uint8_t count = static_cast<uint8_t>(number);
    if (count == 0 && field.AtLeastOne) count = 1;
    record.*field.Narrow = count;
  }
}

std::string FormatField(const FieldOf& field, const ParameterRecord& record) {
  if (field.Float) return FormatFloatValue(record.*field.Float);
  if (field.Wide) return FormatUnsignedValue(record.*field.Wide);
  return FormatUnsignedValue(record.*field.Narrow);
}

}  // namespace

void ReadParameters(const std::string& fileText, ParameterRecord& record) {
  for (int n = 0; n < 22; ++n) {
    const std::string text = GetProfileString(fileText, ParameterSection, ParameterKeys[n].Key,
                                              ParameterKeys[n].DefaultText);
    ReadField(Fields[n], text, record);
  }
}

std::string WriteParameters(const std::string& fileText, const ParameterRecord& record) {
  std::string text = fileText;
  for (int n = 0; n < 22; ++n) {
    text = WriteProfileString(text, ParameterSection, ParameterKeys[n].Key,
                              FormatField(Fields[n], record));
  }
  return text;
}

IoResult LoadParameterFile(const std::string& path, ParameterRecord& record) {
  std::string text;
  IoResult result = ReadWholeFile(path, text, MaxFileBytes);
  if (!result) return result;
  // Random bytes, or some other program's settings, are no parameters at all.
  if (!HasProfileSection(text, ParameterSection)) {
    return IoResult::Failure(EINVAL, "\"" + path + "\" is not a parameter file: it has no [" +
                                         ParameterSection + "] section");
  }
  ReadParameters(text, record);
  return result;
}

IoResult SaveParameterFile(const std::string& path, const ParameterRecord& record) {
  // No text reads back as NaN: a file with any other value would give another picture.
  for (int n = 0; n < 22; ++n) {
    if (Fields[n].Float && std::isnan(record.*Fields[n].Float)) {
      return IoResult::Failure(
          EINVAL, "Cannot write \"" + path + "\": " + ParameterKeys[n].Key + " is not a number");
    }
  }
  std::string text;
  // Only a file has lines to keep: reading a pipe or terminal (say /dev/stdout) would take what
  // someone else meant for it, or wait for ever.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return WriteFileAtomically(path, WriteParameters(text, record));
  }
  IoResult read = ReadWholeFile(path, text, MaxFileBytes);
  if (!read) {
    // Only a file that is not there yet starts empty; anything else it held
    // must not be lost by writing over it.
    if (read.ErrorNumber != ENOENT) return read;
    text.clear();
  }
  return WriteFileAtomically(path, WriteParameters(text, record));
}

}  // namespace vexalon
