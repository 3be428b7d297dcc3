// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <map>
#include <vector>

#include "resources/dialog_template.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vexalon {

// The scale of dialog units: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
struct DialogBaseUnits {
  int CharWidth;
  int CharHeight;
};

// Average width as the dialog manager measures it (the 52 letters A..Z a..z,
// divided by 52, rounded) and the font's line height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The template's font, or the system's sans-serif font at the template's size
// when the named font is not installed.
QFont DialogFont(const DialogTemplate& dialog);

// One coordinate or length in dialog units as pixels, rounded to the nearest
// pixel (halves away from zero).
int DialogXToPixels(int units, const DialogBaseUnits& base);
int DialogYToPixels(int units, const DialogBaseUnits& base);

// A rectangle in dialog units as pixels; position and size are converted each on
// its own, as the dialog manager does.
QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int width, int height);

// The controls of a dialog made by BuildDialog. The pointers belong to the
// dialog and are valid as long as it lives.
class BuiltDialog {
 public:
  // The control with this id; null when there is none (ids of -1 are never
  // looked up).
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QPushButton* Button(int id) const;
  QLabel* Label(int id) const;

  // Every control, in the template's order.
  const std::vector<QWidget*>& Controls() const { return controls_; }
  const DialogBaseUnits& BaseUnits() const { return base_; }

 private:
  friend BuiltDialog BuildDialog(QDialog& dialog, const DialogTemplate& t);

  std::map<int, QWidget*> byId_;
  std::vector<QWidget*> controls_;
  DialogBaseUnits base_{0, 0};
};

// Gives the dialog the template's caption, font, fixed client size and position
// (relative to its parent's client area, kept on the screen) and makes every
// control as a child widget at its pixel rectangle. Tab walks the tab-stop
// controls in template order; the default push button becomes the dialog's
// default; hidden frames are made but not shown. The Cancel button (id 2)
// rejects the dialog; what OK (id 1) and other buttons do is the caller's.
// Edit fields get neither a length limit nor a filter here.
BuiltDialog BuildDialog(QDialog& dialog, const DialogTemplate& t);

// Dialog ids of the standard buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

}  // namespace vexalon
