// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/decimal_text.h"
#include "engine/lighting_record.h"
#include "engine/parameter_record.h"
#include "params/field_values.h"
#include "params/parameter_file.h"
#include "params/value_text.h"

namespace vexalon {
namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The compiler rounds a literal to the nearest float as well.
static_assert(DecimalTextFloat("-1.33") == -1.33f);
static_assert(DecimalTextFloat("0.510553") == 0.510553f);
static_assert(DecimalTextFloat("-0.0924") == -0.0924f);
static_assert(DecimalTextFloat("16777217") == 16777216.0f);  // a tie goes to the even float
static_assert(DecimalTextFloat("16777219") == 16777220.0f);
static_assert(DecimalTextUnsigned("200") == 200);

TEST(FieldTableTest, DecimalTextsGiveTheFloatsTheFileReaderGives) {
  for (const char* text :
       {"0.1", "0.3", "-0.456426", "0.1224", "1.0000001", "3.4028234", "0.000000000001",
        "999999999999999999", "123456.789012", "33554431", "0.5", "-0.0", "1000", "0.4"}) {
    float read = 0.0f;
    ASSERT_TRUE(ScanFloatValue(text, read)) << text;
    EXPECT_TRUE(SameBits(DecimalTextFloat(text), read)) << text;
    EXPECT_TRUE(SameBits(DecimalTextFloat(text), std::strtof(text, nullptr))) << text;
  }
}

template <typename Record, std::size_t N>
void ExpectDefaultTextsAreTheDefaults(const FieldRow<Record> (&rows)[N], const Record& defaults) {
  for (const FieldRow<Record>& row : rows) {
    SCOPED_TRACE(row.Key);
    Record scanned = defaults;
    Record parsed = defaults;
    // Both readers take the default text; the built-in default is what they make of it.
    ScanFieldValue(row, row.DefaultText, scanned);
    EXPECT_TRUE(SameFields(rows, scanned, defaults));
    ASSERT_TRUE(ParseFieldValue(row, row.DefaultText, parsed));
    EXPECT_TRUE(SameFields(rows, parsed, defaults));
    EXPECT_EQ(FieldValueProblem(row, defaults), "");
  }
}

TEST(FieldTableTest, EveryDefaultIsItsTextsValue) {
  ExpectDefaultTextsAreTheDefaults(kParameterFields, kDefaultParameters);
  ExpectDefaultTextsAreTheDefaults(kLightingFields, kDefaultLighting);
}

// The values of the lit renderer's settings before they became rows of a table.
TEST(FieldTableTest, TheDefaultLightingIsTheLitRenderersDefaults) {
  const LightingRecord expected{RendererKind::Classic,
                                0.0f,
                                ShadowKind::Soft,
                                0.5f,
                                0.5f,
                                0.4f,
                                40.0f,
                                0.0f,
                                0.0f,
                                ColourSource::Orbit,
                                BackgroundKind::Colour0};
  EXPECT_TRUE(SameLighting(kDefaultLighting, expected));
  std::string error;
  LightingRecord read{};
  ASSERT_TRUE(ReadLighting("", read, error)) << error;
  EXPECT_TRUE(SameLighting(read, expected));
}

std::string Lower(const char* text) {
  std::string lower;
  for (; *text != '\0'; ++text) lower += char(std::tolower(static_cast<unsigned char>(*text)));
  return lower;
}

// The profile functions find keys in any letter case: two keys of a section may not differ in
// case alone.
template <typename Record, std::size_t N>
void ExpectKeysDifferInAnyCase(const FieldRow<Record> (&rows)[N]) {
  std::set<std::string> keys;
  for (const FieldRow<Record>& row : rows)
    EXPECT_TRUE(keys.insert(Lower(row.Key)).second) << row.Key;
}

TEST(FieldTableTest, KeysOfASectionDifferInAnyLetterCase) {
  ExpectKeysDifferInAnyCase(kParameterFields);
  ExpectKeysDifferInAnyCase(kLightingFields);
}

TEST(FieldTableTest, EqualityComparesEveryFieldAndFloatsByTheirBits) {
  const struct {
    const char* What;
    void (*Change)(LightingRecord&);
  } cases[] = {
      {"Renderer", [](LightingRecord& l) { l.Renderer = RendererKind::Lit; }},
      {"FieldOfView -0", [](LightingRecord& l) { l.FieldOfView = -0.0f; }},
      {"Shadows", [](LightingRecord& l) { l.Shadows = ShadowKind::Off; }},
      {"Softness", [](LightingRecord& l) { l.Softness = 0.25f; }},
      {"AmbientOcclusion", [](LightingRecord& l) { l.AmbientOcclusion = 1.0f; }},
      {"Specular", [](LightingRecord& l) { l.Specular = 0.0f; }},
      {"Shininess", [](LightingRecord& l) { l.Shininess = 41.0f; }},
      {"Fog", [](LightingRecord& l) { l.Fog = 0.125f; }},
      {"Exposure", [](LightingRecord& l) { l.Exposure = -1.0f; }},
      {"ColourFrom", [](LightingRecord& l) { l.ColourFrom = ColourSource::Shade; }},
      {"Background", [](LightingRecord& l) { l.Background = BackgroundKind::Gradient; }},
  };
  for (const auto& c : cases) {
    LightingRecord changed = kDefaultLighting;
    c.Change(changed);
    EXPECT_FALSE(SameLighting(changed, kDefaultLighting)) << c.What;
  }
  ParameterRecord nan = kDefaultParameters;
  nan.MinX = std::nanf("");
  EXPECT_TRUE(SameParameters(nan, nan));
  ParameterRecord zero = kDefaultParameters;
  zero.RotateX = -0.0f;
  EXPECT_FALSE(SameParameters(zero, kDefaultParameters));
  zero = kDefaultParameters;
  zero.VerticalResolution = 2;
  EXPECT_FALSE(SameParameters(zero, kDefaultParameters));
}

TEST(FieldTableTest, ValuesAreDescribedForTheMessages) {
  const struct {
    const char* Key;
    const char* Values;
  } cases[] = {
      {"Renderer", "Classic or Lit"},
      {"FieldOfView", "0 or a number from 1 to 120"},
      {"Shadows", "Off, Hard or Soft"},
      {"Softness", "a number from 0 to 1"},
      {"Shininess", "a number from 1 to 1000"},
      {"Exposure", "a number from -10 to 10"},
      {"Background", "Colour0, Gradient or Transparent"},
  };
  for (const auto& c : cases) {
    for (const FieldRow<LightingRecord>& row : kLightingFields) {
      if (std::string(row.Key) == c.Key) {
        EXPECT_EQ(FieldValuesText(ValuesOf(row)), c.Values);
      }
    }
  }
  EXPECT_EQ(FieldValuesText(ValuesOf(kParameterFields[0])), "a number");
}

}  // namespace
}  // namespace vexalon
