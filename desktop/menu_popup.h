// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>

namespace vexalon {

// A popup that also answers a letter key when no item has that letter as its
// mnemonic: the first enabled item whose text begins with it is chosen, as on
// the desktops this program comes from. "Calculate Fractal", whose text carries
// no mnemonic, is thus still reached with C.
class MenuPopup : public QMenu {
 public:
  using QMenu::QMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The letter an item's text marks with '&', or 0.
QChar MnemonicOf(const QString& text);

}  // namespace vexalon
