// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/parameter_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>

#include "common/file_io.h"
#include "params/field_values.h"
#include "params/ini_profile.h"

namespace vexalon {

const char ParameterSection[] = "Vexalon_v1.1";
const char LightingSection[] = "Lighting";

namespace {

// Far more than any parameter file holds (the Windows profile functions stopped
// at 64 KB); a larger file is not one of ours and is neither read nor replaced.
constexpr std::size_t MaxFileBytes = 1u << 20;

template <typename Record, std::size_t N>
std::string WriteSection(std::string text, const char* section, const FieldRow<Record> (&rows)[N],
                         const Record& record) {
  for (const FieldRow<Record>& row : rows) {
    text = WriteProfileString(text, section, row.Key, FormatFieldValue(row, record));
  }
  return text;
}

template <typename Record, std::size_t N>
std::string SectionProblem(const FieldRow<Record> (&rows)[N], const Record& record) {
  for (const FieldRow<Record>& row : rows) {
    const std::string problem = FieldValueProblem(row, record);
    if (!problem.empty()) return std::string(row.Key) + " " + problem;
  }
  return "";
}

}  // namespace

void ReadParameters(const std::string& fileText, ParameterRecord& record) {
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    ScanFieldValue(row, GetProfileString(fileText, ParameterSection, row.Key, row.DefaultText),
                   record);
  }
}

std::string WriteParameters(const std::string& fileText, const ParameterRecord& record) {
  return WriteSection(fileText, ParameterSection, kParameterFields, record);
}

bool ReadLighting(const std::string& fileText, LightingRecord& lighting, std::string& error) {
  LightingRecord read = kDefaultLighting;
  for (const FieldRow<LightingRecord>& row : kLightingFields) {
    const std::string text = GetProfileString(fileText, LightingSection, row.Key, row.DefaultText);
    if (!ParseFieldValue(row, text, read)) {
      error = std::string(row.Key) + "=" + text + " is not " + FieldValuesText(ValuesOf(row));
      return false;
    }
  }
  lighting = read;
  return true;
}

std::string WriteLighting(const std::string& fileText, const LightingRecord& lighting) {
  if (SameLighting(lighting, kDefaultLighting) && !HasProfileSection(fileText, LightingSection)) {
    return fileText;
  }
  return WriteSection(fileText, LightingSection, kLightingFields, lighting);
}

bool ReadScene(const std::string& fileText, SceneRecord& scene, std::string& error) {
  LightingRecord lighting = scene.Lighting;
  if (!ReadLighting(fileText, lighting, error)) return false;
  ReadParameters(fileText, scene.Fractal);
  scene.Lighting = lighting;
  return true;
}

std::string WriteScene(const std::string& fileText, const SceneRecord& scene) {
  return WriteLighting(WriteParameters(fileText, scene.Fractal), scene.Lighting);
}

std::string UnwritableValue(const SceneRecord& scene) {
  const std::string problem = SectionProblem(kParameterFields, scene.Fractal);
  return problem.empty() ? SectionProblem(kLightingFields, scene.Lighting) : problem;
}

IoResult LoadParameterFile(const std::string& path, SceneRecord& scene) {
  std::string text;
  IoResult result = ReadWholeFile(path, text, MaxFileBytes);
  if (!result) return result;
  // Random bytes, or some other program's settings, are no parameters at all.
  if (!HasProfileSection(text, ParameterSection)) {
    return IoResult::Failure(EINVAL, "\"" + path + "\" is not a parameter file: it has no [" +
                                         ParameterSection + "] section");
  }
  std::string error;
  if (!ReadScene(text, scene, error)) {
    return IoResult::Failure(EINVAL, "Cannot read \"" + path + "\": " + error);
  }
  return result;
}

IoResult SaveParameterFile(const std::string& path, const SceneRecord& scene) {
  // A value the file cannot hold would load as another picture.
  const std::string problem = UnwritableValue(scene);
  if (!problem.empty())
    return IoResult::Failure(EINVAL, "Cannot write \"" + path + "\": " + problem);
  std::string text;
  // Only a file has lines to keep: reading a pipe or terminal (say /dev/stdout) would take what
  // someone else meant for it, or wait for ever.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return WriteFileAtomically(path, WriteScene(text, scene));
  }
  IoResult read = ReadWholeFile(path, text, MaxFileBytes);
  if (!read) {
    // Only a file that is not there yet starts empty; anything else it held
    // must not be lost by writing over it.
    if (read.ErrorNumber != ENOENT) return read;
    text.clear();
  }
  return WriteFileAtomically(path, WriteScene(text, scene));
}

IoResult SaveParameterFile(const std::string& path, const ParameterRecord& record) {
  return SaveParameterFile(path, SceneRecord{record});
}

}  // namespace vexalon
