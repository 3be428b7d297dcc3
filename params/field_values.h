// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/field_table.h"
#include "params/value_text.h"

namespace vexalon {

// The value texts of a table's fields in a parameter file.

// What a row's values are, to follow "is not": "a number", "a number from 0 to 1",
// "0 or a number from 1 to 120", "a whole number from 0 to 65535", "Off, Hard or Soft".
struct FieldValues {
  FieldKind Kind;
  bool Limited;
  double Min, Max;
  bool ZeroToo;
  bool AtLeastOne;
  const char* const* Names;
  uint8_t NameCount;
};

template <typename Record>
FieldValues ValuesOf(const FieldRow<Record>& row) {
  return {row.Kind,    row.Limited,    row.Min,   row.Max,
          row.ZeroToo, row.AtLeastOne, row.Names, row.NameCount};
}

std::string FieldValuesText(const FieldValues& values);

// Whether a number is one of the row's values (a float, or a count already in its kind's range).
bool IsFieldValue(const FieldValues& values, double number);

// The number of the name that the text is, in any letter case; NameCount when it is none.
uint8_t ChoiceOfText(const FieldValues& values, const std::string& text);

// A count as the strict reader takes it: decimal digits alone, no more than 4294967295.
bool ScanWholeCount(const std::string& text, uint32_t& count);

// A field's text as the file holds it: floats as FormatFloatValue writes them, counts "%u",
// a choice by its name (empty for a number without one, which FieldValueProblem reports).
template <typename Record>
std::string FormatFieldValue(const FieldRow<Record>& row, const Record& record) {
  switch (row.Kind) {
    case FieldKind::Float:
      return FormatFloatValue(record.*row.Float);
    case FieldKind::Wide:
      return FormatUnsignedValue(record.*row.Wide);
    case FieldKind::Narrow:
      return FormatUnsignedValue(record.*row.Narrow);
    case FieldKind::Choice: {
      const uint8_t number = row.GetChoice(record);
      return number < row.NameCount ? row.Names[number] : "";
    }
  }
  return "";
}

// Reads a text as the keys of [Vexalon_v1.1] always have been read: scanf's "%f" or "%u" of
// the text's start. A text without a number leaves the field as it was; a count keeps the low
// 16 or 8 bits, and a count from one reads 0 as 1. Choices and limits are the strict reader's.
template <typename Record>
void ScanFieldValue(const FieldRow<Record>& row, const std::string& text, Record& record) {
  if (row.Kind == FieldKind::Float) {
    ScanFloatValue(text, record.*row.Float);
    return;
  }
  uint32_t number = 0;
  if (row.Kind == FieldKind::Choice || !ScanUnsignedValue(text, number)) return;
  if (row.Kind == FieldKind::Wide) {
    uint16_t count = static_cast<uint16_t>(number);
    if (count == 0 && row.AtLeastOne) count = 1;
    record.*row.Wide = count;
  } else {
    uint8_t count = static_cast<uint8_t>(number);
    if (count == 0 && row.AtLeastOne) count = 1;
    record.*row.Narrow = count;
  }
}

// Reads a text strictly: a number and nothing after it, one of the row's values, or a choice's
// name in any letter case. False, with the field unchanged, for any other text.
template <typename Record>
bool ParseFieldValue(const FieldRow<Record>& row, const std::string& text, Record& record) {
  const FieldValues values = ValuesOf(row);
  if (row.Kind == FieldKind::Choice) {
    const uint8_t number = ChoiceOfText(values, text);
    if (number == row.NameCount) return false;
    row.SetChoice(record, number);
    return true;
  }
  if (row.Kind == FieldKind::Float) {
    float number = 0.0f;
    if (!ScanWholeFloatValue(text, number) || !IsFieldValue(values, number)) return false;
    record.*row.Float = number;
    return true;
  }
  uint32_t count = 0;
  if (!ScanWholeCount(text, count) || !IsFieldValue(values, count)) return false;
  if (row.Kind == FieldKind::Wide) {
    record.*row.Wide = static_cast<uint16_t>(count);
  } else {
    record.*row.Narrow = static_cast<uint8_t>(count);
  }
  return true;
}

// Why the field's value cannot be written, to follow its key: "is not a number" for a NaN
// (no text reads back as one), "is not a number from 0 to 1" outside its limits; "" when it
// can be written.
template <typename Record>
std::string FieldValueProblem(const FieldRow<Record>& row, const Record& record) {
  const FieldValues values = ValuesOf(row);
  double number = 0;
  switch (row.Kind) {
    case FieldKind::Float:
      if (std::isnan(record.*row.Float)) return "is not a number";
      number = record.*row.Float;
      break;
    case FieldKind::Wide:
      number = record.*row.Wide;
      break;
    case FieldKind::Narrow:
      number = record.*row.Narrow;
      break;
    case FieldKind::Choice:
      if (row.GetChoice(record) < row.NameCount) return "";
      return "is not " + FieldValuesText(values);
  }
  // The classic counts were always written as they stand, 0 included.
  if (!row.Limited) return "";
  return IsFieldValue(values, number) ? "" : "is not " + FieldValuesText(values);
}

}  // namespace vexalon
