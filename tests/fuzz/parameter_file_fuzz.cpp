// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter files of any content: reading never faults and never gives a count the renderers
// cannot step with, the file loader refuses a text without the section (changing nothing) and
// otherwise reads what the text reader reads, and a save and load keeps every counter exactly
// and every finite float as its six-decimal text; after one such round trip the record and the
// file no longer change.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/parameter_record.h"
#include "params/ini_profile.h"
#include "params/parameter_file.h"
#include "params/value_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace vexalon {
namespace {

// Unlike anything a file gives, so that a field the reader did not set shows.
ParameterRecord Marked() {
  ParameterRecord record;
  for (ParameterFloatField field : kParameterFloatFields) record.*field = -7.25f;
  record.MaxIterations = record.Step = record.FineStep = 7;
  record.HorizontalResolution = record.VerticalResolution = 7;
  return record;
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The value a float field takes through its text: a number's fixed-point text (an infinity's
// too), or, for the text "nan" that is no number to the reader, the field's value before the load.
float ThroughText(float value, float before) {
  float read = before;
  ScanFloatValue(FormatFloatValue(value), read);
  return read;
}

}  // namespace
}  // namespace vexalon

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace vexalon;
  const std::string text(reinterpret_cast<const char*>(data), size);

  ParameterRecord record;
  SetDefaultParameters(record);
  ReadParameters(text, record);
  FuzzCheck(record.Step >= 1 && record.FineStep >= 1, "the ray step counts are at least 1");
  FuzzCheck(record.HorizontalResolution >= 1 && record.VerticalResolution >= 1,
            "the block sizes are at least 1");

  ParameterRecord loaded;
  SetDefaultParameters(loaded);
  const MemoryFile file(text);
  const IoResult result = LoadParameterFile(file.Path(), loaded);
  const bool isParameterFile = HasProfileSection(text, ParameterSection);
  if (result) {
    FuzzCheck(isParameterFile, "a text without the section is refused");
    FuzzCheck(SameParameters(loaded, record), "the file loader reads what the text reader reads");
  } else {
    FuzzCheck(size > (1u << 20) || !isParameterFile,
              "only an oversized file or one without the section is refused");
    ParameterRecord defaults;
    SetDefaultParameters(defaults);
    FuzzCheck(SameParameters(loaded, defaults), "a refused file changes nothing");
  }

  const std::string saved = WriteParameters(text, record);
  ParameterRecord back = Marked();
  ReadParameters(saved, back);
  for (ParameterFloatField field : kParameterFloatFields) {
    FuzzCheck(SameBits(back.*field, ThroughText(record.*field, Marked().*field)),
              "a float field loads as its saved text");
  }
  FuzzCheck(back.MaxIterations == record.MaxIterations && back.Step == record.Step &&
                back.FineStep == record.FineStep &&
                back.HorizontalResolution == record.HorizontalResolution &&
                back.VerticalResolution == record.VerticalResolution,
            "the counters survive a save and load");

  // A second round trip from the record as loaded is exact.
  ParameterRecord settled = record;
  ReadParameters(saved, settled);
  const std::string savedAgain = WriteParameters(saved, settled);
  ParameterRecord settledAgain = Marked();
  ReadParameters(savedAgain, settledAgain);
  ParameterRecord expected = settled;
  for (ParameterFloatField field : kParameterFloatFields) {
    if (std::isnan(settled.*field)) expected.*field = Marked().*field;  // no text reads as NaN
  }
  FuzzCheck(SameParameters(settledAgain, expected), "a loaded record survives a save and load");
  FuzzCheck(WriteParameters(savedAgain, settled) == savedAgain, "saving again changes nothing");
  return 0;
}
