// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "dialogkit/dialog_builder.h"
#include "image/color_settings.h"

class QLineEdit;

namespace vexalon {

// Dialog 4002, "Color-Editor": the five user colours as fifteen decimal fields,
// red, green and blue of From, Through, To, Background and Shadow. Field
// 5001 + k shows slot k of the settings; each takes at most three digits. OK
// writes every field back into its slot and closes; a field that holds anything
// but digits (put there other than by typing) is refused with a message and
// nothing is written. Cancel writes nothing. No range is checked: the gradient
// decides what 0 to 999 and the empty text give.
class EditPaletteDialog : public QDialog {
 public:
  // Edits the settings in place; they must outlive the dialog.
  explicit EditPaletteDialog(QWidget* parent, ColorSettingsRecord& settings = ColorSettings);

  // The OK and Help buttons' handlers.
  void CmOk();
  void CmHelp();

  // The field of slot 0..14 (edit 5001 + slot).
  QLineEdit& SlotEdit(int slot) const;
  const BuiltDialog& Controls() const { return controls_; }

  // Opens the colour editor's help page; the dialog stays open. Unset: nothing.
  std::function<void()> OnHelp;
  // Tells the user why OK was refused; by default a warning box owned by the
  // dialog. Tests replace it.
  std::function<void(const QString& text)> ShowMessage;

 private:
  ColorSettingsRecord& settings_;
  BuiltDialog controls_;
};

}  // namespace vexalon
