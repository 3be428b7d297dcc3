// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>

#include "dialogkit/dialog_builder.h"
#include "dialogs/constant_picker.h"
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

// The texts of the initial values dialog's 20 fields, in the fields' order.
struct InitParameterTransfer {
  char MinX[kFloatSlotSize];
  char MaxX[kFloatSlotSize];
  char MinY[kFloatSlotSize];
  char MaxY[kFloatSlotSize];
  char MinZ[kFloatSlotSize];
  char MaxZ[kFloatSlotSize];
  char LightX[kFloatSlotSize];
  char LightY[kFloatSlotSize];
  char LightZ[kFloatSlotSize];
  char RotateX[kFloatSlotSize];
  char RotateY[kFloatSlotSize];
  char RotateZ[kFloatSlotSize];
  char i[kFloatSlotSize];
  char j[kFloatSlotSize];
  char k[kFloatSlotSize];
  char l[kFloatSlotSize];
  char MaxIterations[kCounterSlotSize];
  char FourthDimension[kFloatSlotSize];
  char Step[kCounterSlotSize];
  char FineStep[kCounterSlotSize];
};

// The edit fields' ids, in the order of the transfer record (and of Tab).
inline constexpr int kInitParameterEditIds[20] = {3001, 3002, 3005, 3006, 3009, 3010, 3011,
                                                  3012, 3013, 3014, 3015, 3016, 3017, 3018,
                                                  3019, 3020, 3021, 3022, 3023, 3024};
inline constexpr int kStepEdit = 3023;
inline constexpr int kFineStepEdit = 3024;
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

// Dialog 4001, "Initial values for Vexalon": edits 20 of the 22 parameters in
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
