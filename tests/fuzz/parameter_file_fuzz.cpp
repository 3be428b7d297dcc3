// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter files of any content: reading never faults and never gives a count the renderers
// cannot step with nor a lighting value outside its limits; a [Lighting] value that is refused
// names its key and changes nothing; the file loader refuses a text without the record's
// section or with a bad [Lighting] value (changing nothing) and otherwise reads what the text
// readers read; a save and load keeps every counter and choice exactly, every finite float as
// its text, the lighting exactly; after one such round trip the records and the file no longer
// change.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/lighting_record.h"
#include "engine/parameter_record.h"
#include "engine/scene_record.h"
#include "params/ini_profile.h"
#include "params/parameter_file.h"
#include "params/value_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace vexalon {
namespace {

// Unlike anything a file gives, so that a field the reader did not set shows.
ParameterRecord Marked() {
  ParameterRecord record;
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    if (row.Kind == FieldKind::Float) record.*row.Float = -7.25f;
    if (row.Kind == FieldKind::Wide) record.*row.Wide = 7;
    if (row.Kind == FieldKind::Narrow) record.*row.Narrow = 7;
  }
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

// A refusal names the key as the table spells it, with the value read: "Softness=2 is not ...".
bool NamesAKey(const std::string& error) {
  for (const FieldRow<LightingRecord>& row : kLightingFields) {
    const std::string key = std::string(row.Key) + "=";
    if (error.compare(0, key.size(), key) == 0 && error.find(" is not ") != std::string::npos) {
      return true;
    }
  }
  return false;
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

  LightingRecord lighting = kDefaultLighting;
  lighting.Fog = 0.75f;  // shows whether a refusal changed it
  std::string error;
  const bool lightingRead = ReadLighting(text, lighting, error);
  if (lightingRead) {
    FuzzCheck(UnwritableValue(SceneRecord{kDefaultParameters, lighting}).empty(),
              "every lighting value read is one its key may hold");
    if (!HasProfileSection(text, LightingSection)) {
      FuzzCheck(SameLighting(lighting, kDefaultLighting), "no section reads as the defaults");
    }
  } else {
    FuzzCheck(NamesAKey(error), "a refused value is named by its key");
    FuzzCheck(lighting.Fog == 0.75f, "a refused section changes nothing");
  }

  SceneRecord loaded = DefaultScene();
  const MemoryFile file(text);
  const IoResult result = LoadParameterFile(file.Path(), loaded);
  const bool isParameterFile = HasProfileSection(text, ParameterSection);
  if (result) {
    FuzzCheck(isParameterFile, "a text without the section is refused");
    FuzzCheck(lightingRead, "a text with a bad lighting value is refused");
    FuzzCheck(SameParameters(loaded.Fractal, record) && SameLighting(loaded.Lighting, lighting),
              "the file loader reads what the text readers read");
  } else {
    FuzzCheck(size > (1u << 20) || !isParameterFile || !lightingRead,
              "only an oversized file, one without the section or one with a bad lighting "
              "value is refused");
    FuzzCheck(SameScene(loaded, DefaultScene()), "a refused file changes nothing");
  }

  const LightingRecord savedLighting = lightingRead ? lighting : kDefaultLighting;
  const std::string saved = WriteScene(text, SceneRecord{record, savedLighting});
  ParameterRecord back = Marked();
  ReadParameters(saved, back);
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    switch (row.Kind) {
      case FieldKind::Float:
        FuzzCheck(SameBits(back.*row.Float, ThroughText(record.*row.Float, Marked().*row.Float)),
                  "a float field loads as its saved text");
        break;
      case FieldKind::Wide:
        FuzzCheck(back.*row.Wide == record.*row.Wide, "the counters survive a save and load");
        break;
      case FieldKind::Narrow:
        FuzzCheck(back.*row.Narrow == record.*row.Narrow, "the counters survive a save and load");
        break;
      case FieldKind::Choice:
        break;
    }
  }
  LightingRecord lightingBack = kDefaultLighting;
  FuzzCheck(ReadLighting(saved, lightingBack, error) && SameLighting(lightingBack, savedLighting),
            "the lighting survives a save and load");
  if (SameLighting(savedLighting, kDefaultLighting) && !HasProfileSection(text, LightingSection)) {
    FuzzCheck(saved == WriteParameters(text, record), "the default lighting adds no section");
  }

  // A second round trip from the records as loaded is exact.
  SceneRecord settled{record, savedLighting};
  ReadParameters(saved, settled.Fractal);
  const std::string savedAgain = WriteScene(saved, settled);
  SceneRecord settledAgain{Marked(), savedLighting};
  FuzzCheck(ReadScene(savedAgain, settledAgain, error), "a saved file reads back");
  SceneRecord expected = settled;
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    // No text reads as NaN.
    if (row.Kind == FieldKind::Float && std::isnan(settled.Fractal.*row.Float)) {
      expected.Fractal.*row.Float = Marked().*row.Float;
    }
  }
  FuzzCheck(SameScene(settledAgain, expected), "a loaded scene survives a save and load");
  FuzzCheck(WriteScene(savedAgain, settled) == savedAgain, "saving again changes nothing");
  return 0;
}
