// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/decimal_text.h"

namespace vexalon {

// A record that is stored and edited field by field (the fractal record, the lighting record)
// has one table: one row per field, read by its defaults, its equality, the parameter file,
// the keyframe interpolation and the Init Values dialog. A new field is one more row.

// What a field holds; it follows from the member's type.
enum class FieldKind : uint8_t {
  Float,   // a 32-bit float, written "%f" (with the decimals it needs to read back)
  Wide,    // a 16-bit count, written "%u"
  Narrow,  // an 8-bit count, written "%u"
  Choice,  // an enum of named values, written as its name
};

// How keyframe animations carry a field from one key to the next.
enum class FieldCurve : uint8_t {
  Curve,    // floats: the animation's curve (straight or Catmull-Rom) in double, then the float
  Rounded,  // counts: straight in double, then the nearest integer, halves up
  Step,     // choices: the value of the segment's first key until the next key
};

template <typename Record>
struct FieldRow {
  const char* Key;          // the parameter file's key
  const char* DefaultText;  // what a missing key reads as; the built-in default is its value
  FieldKind Kind;
  float Record::*Float;  // the member, by kind
  uint16_t Record::*Wide;
  uint8_t Record::*Narrow;
  uint8_t (*GetChoice)(const Record&);
  void (*SetChoice)(Record&, uint8_t);
  const char* const* Names;  // a choice's values by number: "Off", "Hard", "Soft"
  uint8_t NameCount;
  FieldCurve Interpolation;
  bool AtLeastOne;  // a count that the renderers divide by or step with: 0 is read as 1
  bool Limited;     // only Min to Max (and 0, with ZeroToo) are values of the field
  double Min;
  double Max;
  bool ZeroToo;
  int Control;  // the Init Values dialog's edit field; 0 when the dialog has none

  constexpr FieldRow Within(double min, double max) const {
    FieldRow row = *this;
    row.Limited = true;
    row.Min = min;
    row.Max = max;
    return row;
  }
  // 0, which switches the setting off, besides Min to Max.
  constexpr FieldRow OrZero() const {
    FieldRow row = *this;
    row.ZeroToo = true;
    return row;
  }
  constexpr FieldRow CountsFromOne() const {
    FieldRow row = *this;
    row.AtLeastOne = true;
    return row;
  }
  constexpr FieldRow InDialog(int control) const {
    FieldRow row = *this;
    row.Control = control;
    return row;
  }
};

namespace field_table_detail {

template <typename Member>
struct MemberTraits;
template <typename Class, typename Value>
struct MemberTraits<Value Class::*> {
  using Record = Class;
  using Type = Value;
};

template <auto Member>
using RecordOf = typename MemberTraits<decltype(Member)>::Record;
template <auto Member>
using TypeOf = typename MemberTraits<decltype(Member)>::Type;

template <auto Member>
constexpr uint8_t GetChoice(const RecordOf<Member>& record) {
  return static_cast<uint8_t>(record.*Member);
}
template <auto Member>
constexpr void SetChoice(RecordOf<Member>& record, uint8_t value) {
  record.*Member = static_cast<TypeOf<Member>>(value);
}

template <typename T>
inline constexpr bool kNoFieldKind = false;

// A converter to any member's type: an aggregate takes as many of these as it has fields.
struct AnyMember {
  template <typename T>
  constexpr operator T() const {
    return T{};
  }
};

template <typename Record, typename Void, typename... Members>
struct TakesMembers : std::false_type {};
template <typename Record, typename... Members>
struct TakesMembers<Record, std::void_t<decltype(Record{std::declval<Members>()...})>, Members...>
    : std::true_type {};

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace field_table_detail

// The row of a float or count member: FieldOf<&ParameterRecord::MinX>("MinX", "-1.33").
template <auto Member>
constexpr FieldRow<field_table_detail::RecordOf<Member>> FieldOf(const char* key,
                                                                 const char* defaultText) {
  using Type = field_table_detail::TypeOf<Member>;
  FieldRow<field_table_detail::RecordOf<Member>> row{};
  row.Key = key;
  row.DefaultText = defaultText;
  if constexpr (std::is_same_v<Type, float>) {
    row.Kind = FieldKind::Float;
    row.Float = Member;
    row.Interpolation = FieldCurve::Curve;
  } else if constexpr (std::is_same_v<Type, uint16_t>) {
    row.Kind = FieldKind::Wide;
    row.Wide = Member;
    row.Interpolation = FieldCurve::Rounded;
  } else if constexpr (std::is_same_v<Type, uint8_t>) {
    row.Kind = FieldKind::Narrow;
    row.Narrow = Member;
    row.Interpolation = FieldCurve::Rounded;
  } else {
    static_assert(field_table_detail::kNoFieldKind<Type>, "a float, u16 or u8 member");
  }
  return row;
}

// The row of an enum member whose values 0, 1, ... are named by `names`.
template <auto Member, std::size_t N>
constexpr FieldRow<field_table_detail::RecordOf<Member>> FieldOf(const char* key,
                                                                 const char* defaultText,
                                                                 const char* const (&names)[N]) {
  static_assert(std::is_enum_v<field_table_detail::TypeOf<Member>>, "an enum member");
  static_assert(N >= 1 && N <= 255, "a choice of 1 to 255 values");
  FieldRow<field_table_detail::RecordOf<Member>> row{};
  row.Key = key;
  row.DefaultText = defaultText;
  row.Kind = FieldKind::Choice;
  row.GetChoice = &field_table_detail::GetChoice<Member>;
  row.SetChoice = &field_table_detail::SetChoice<Member>;
  row.Names = names;
  row.NameCount = uint8_t(N);
  row.Interpolation = FieldCurve::Step;
  return row;
}

// The number of a choice's name, exactly as the table spells it; NameCount when none is.
template <typename Record>
constexpr uint8_t ChoiceNumber(const FieldRow<Record>& row, const char* name) {
  for (uint8_t n = 0; n < row.NameCount; ++n) {
    if (field_table_detail::SameText(row.Names[n], name)) return n;
  }
  return row.NameCount;
}

template <typename Record>
constexpr void SetToDefault(const FieldRow<Record>& row, Record& record) {
  switch (row.Kind) {
    case FieldKind::Float:
      record.*row.Float = DecimalTextFloat(row.DefaultText);
      break;
    case FieldKind::Wide:
      record.*row.Wide = static_cast<uint16_t>(DecimalTextUnsigned(row.DefaultText));
      break;
    case FieldKind::Narrow:
      record.*row.Narrow = static_cast<uint8_t>(DecimalTextUnsigned(row.DefaultText));
      break;
    case FieldKind::Choice: {
      const uint8_t number = ChoiceNumber(row, row.DefaultText);
      if (number == row.NameCount) throw "a default choice is one of its names";
      row.SetChoice(record, number);
      break;
    }
  }
}

// The record of every row's default.
template <typename Record, std::size_t N>
constexpr Record DefaultsOf(const FieldRow<Record> (&rows)[N]) {
  Record record{};
  for (const FieldRow<Record>& row : rows) SetToDefault(row, record);
  return record;
}

// Field-for-field equality, floats by their bits (a NaN equals itself, -0 differs from 0).
template <typename Record, std::size_t N>
bool SameFields(const FieldRow<Record> (&rows)[N], const Record& a, const Record& b) {
  for (const FieldRow<Record>& row : rows) {
    switch (row.Kind) {
      case FieldKind::Float:
        if (std::memcmp(&(a.*row.Float), &(b.*row.Float), sizeof(float)) != 0) return false;
        break;
      case FieldKind::Wide:
        if (a.*row.Wide != b.*row.Wide) return false;
        break;
      case FieldKind::Narrow:
        if (a.*row.Narrow != b.*row.Narrow) return false;
        break;
      case FieldKind::Choice:
        if (row.GetChoice(a) != row.GetChoice(b)) return false;
        break;
    }
  }
  return true;
}

// The nearest of a limited field's values to a number (a curve between keys can overshoot):
// Min to Max, and for a field that takes 0 too, 0 for a number up to 0 and Min for one between
// 0 and Min. A NaN, and any number of a field without limits, stays as it is.
template <typename Record>
double WithinFieldLimits(const FieldRow<Record>& row, double v) {
  if (!row.Limited || v != v) return v;
  if (row.ZeroToo && v <= 0) return 0;
  if (row.ZeroToo && v < row.Min) return row.Min;
  return v < row.Min ? row.Min : v > row.Max ? row.Max : v;
}

// How many fields a plain record (an aggregate of scalars) has: a table must have a row for
// each, or a field would be neither saved nor compared.
template <typename Record, typename... Members>
constexpr std::size_t RecordFieldCount() {
  using field_table_detail::AnyMember;
  if constexpr (field_table_detail::TakesMembers<Record, void, Members..., AnyMember>::value) {
    return RecordFieldCount<Record, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

}  // namespace vexalon
