// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>

#include "dialogkit/dialog_builder.h"
#include "dialogs/constant_picker.h"
#include "engine/field_table.h"
#include "engine/parameter_record.h"
#include "params/value_text.h"

class QLineEdit;
class QMouseEvent;
class QPaintEvent;

namespace vexalon {

// Room for the text of any float with its terminator: the longest are a sign,
// 39 digits, the point and six decimals, or a sign, "0.", and the most decimals
// a tiny float needs. A value such as -180.000000 is shown and read back whole,
// never cut to the ten characters a field otherwise takes.
inline constexpr std::size_t kFloatSlotSize =
    std::max<std::size_t>(1 + 39 + 1 + 6, 1 + 2 + kMostFloatDecimals) + 1;
// "%u" of a 16-bit counter: five digits and the terminator.
inline constexpr std::size_t kCounterSlotSize = 6;

namespace init_parameter_detail {

constexpr std::size_t FieldCount() {
  std::size_t count = 0;
  for (const FieldRow<ParameterRecord>& row : kParameterFields) count += row.Control != 0 ? 1 : 0;
  return count;
}

// The rows with an edit field, by the fields' ids.
template <std::size_t N>
constexpr std::array<std::size_t, N> FieldRows() {
  std::array<std::size_t, N> rows{};
  std::size_t n = 0;
  for (std::size_t row = 0; row < std::size(kParameterFields); ++row) {
    if (kParameterFields[row].Control == 0) continue;
    if (kParameterFields[row].Kind != FieldKind::Float &&
        kParameterFields[row].Kind != FieldKind::Wide) {
      throw "the dialog edits floats and 16-bit counters";
    }
    rows[n] = row;
    for (std::size_t at = n; at > 0; --at) {
      if (kParameterFields[rows[at - 1]].Control < kParameterFields[rows[at]].Control) break;
      const std::size_t earlier = rows[at - 1];
      rows[at - 1] = rows[at];
      rows[at] = earlier;
    }
    ++n;
  }
  return rows;
}

template <std::size_t N>
constexpr std::array<int, N> FieldIds(const std::array<std::size_t, N>& rows) {
  std::array<int, N> ids{};
  for (std::size_t n = 0; n < N; ++n) ids[n] = kParameterFields[rows[n]].Control;
  return ids;
}

constexpr int FieldIdOf(uint16_t ParameterRecord::*member) {
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    if (row.Kind == FieldKind::Wide && row.Wide == member && row.Control != 0) return row.Control;
  }
  throw "the counter has an edit field";
}

constexpr int FieldIdOf(float ParameterRecord::*member) {
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    if (row.Kind == FieldKind::Float && row.Float == member && row.Control != 0) return row.Control;
  }
  throw "the float has an edit field";
}

}  // namespace init_parameter_detail

// The dialog's edit fields are the parameter table's rows that name one, in the order of
// their ids: the order in which the dialog creates them, the transfer's order and Tab's.
inline constexpr std::size_t kInitParameterFieldCount = init_parameter_detail::FieldCount();
inline constexpr std::array<std::size_t, kInitParameterFieldCount> kInitParameterRows =
    init_parameter_detail::FieldRows<kInitParameterFieldCount>();
inline constexpr std::array<int, kInitParameterFieldCount> kInitParameterEditIds =
    init_parameter_detail::FieldIds(kInitParameterRows);
inline constexpr int kStepEdit = init_parameter_detail::FieldIdOf(&ParameterRecord::Step);
inline constexpr int kFineStepEdit = init_parameter_detail::FieldIdOf(&ParameterRecord::FineStep);
// The constant's first two components, which the constant picker shows and sets.
inline constexpr int kConstantRealEdit = init_parameter_detail::FieldIdOf(&ParameterRecord::i);
inline constexpr int kConstantImaginaryEdit = init_parameter_detail::FieldIdOf(&ParameterRecord::j);

// The texts of the dialog's fields, one slot each in the fields' order; a float's slot holds
// kFloatSlotSize characters with the terminator, a counter's kCounterSlotSize.
struct InitParameterTransfer {
  char Slots[kInitParameterFieldCount][kFloatSlotSize];

  // The slot of the field with this id.
  char* Text(int id);
  const char* Text(int id) const;
};

inline constexpr int kInitParameterHelpButton = 1007;

// Floats as FormatFloatValue writes them (printf "%f" where that reads back),
// counters as "%u".
void FormatParameters(InitParameterTransfer& transfer, const ParameterRecord& record);

// Floats as atof reads them (white space, then the longest decimal prefix;
// none gives 0.0), rounded to single precision; counters as atoi reads them
// (none gives 0), a number above 65535 taken as 65535. The block sizes are
// left alone.
void ParseParameters(ParameterRecord& record, const InitParameterTransfer& transfer);

// atof of a text, the decimal point always '.': "1.2.3" gives 1.2, "-" and
// "--1" give 0.0.
double DecimalPrefixValue(const char* text);

// Dialog 4001, "Initial values for Vexalon": edits the parameters that have a field in
// place (all but the block sizes) and carries the constant picker. OK writes
// the fields into the record before it checks them, so that a refused OK has
// already changed the record; the caller undoes that when the dialog does not
// end with OK.
class InitParameterDialog : public QDialog {
 public:
  // Edits the caller's record, which must outlive the dialog.
  InitParameterDialog(QWidget* parent, ParameterRecord* parameters);
  ~InitParameterDialog() override;

  // The OK button's handler: closes the dialog only when Steps and FineTune are
  // above zero and every field holds only the characters it accepts.
  void CmOk();
  // The Help button's handler; the dialog stays open.
  void CmHelp();

  // The record's texts into the fields, and the fields' texts into the record.
  void TransferToControls();
  void TransferFromControls();

  const InitParameterTransfer& Transfer() const { return transfer_; }
  QLineEdit& Field(int id) const;
  const BuiltDialog& Controls() const { return controls_; }
  ConstantPicker& Picker() const { return *picker_; }

  // Tells the user why OK was refused; by default a message box owned by the
  // dialog, under the dialog's caption. Tests replace it.
  std::function<void(const QString& text)> ShowMessage;
  // Opens the help page of the dialog; nothing by default.
  std::function<void()> OnHelp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Refuse(QLineEdit& field, const QString& text);

  InitParameterTransfer transfer_{};
  ParameterRecord* parameters_;
  BuiltDialog controls_;
  std::unique_ptr<ConstantPicker> picker_;
};

}  // namespace vexalon
