// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/menu_popup.h"

#include <QKeyEvent>

namespace vexalon {

QChar MnemonicOf(const QString& text) {
  for (int n = 0; n + 1 < text.size(); ++n) {
    if (text[n] != QLatin1Char('&')) continue;
    if (text[n + 1] != QLatin1Char('&')) return text[n + 1].toUpper();
    ++n;  // "&&" is a plain ampersand
  }
  return QChar();
}

void MenuPopup::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool plainKey = (event->modifiers() & ~Qt::ShiftModifier) == 0;
  if (!plainKey || typed.size() != 1 || !typed[0].isLetterOrNumber()) {
    return QMenu::keyPressEvent(event);
  }
  const QChar key = typed[0].toUpper();
  QAction* firstLetterMatch = nullptr;
  for (QAction* action : actions()) {
    if (action->isSeparator() || !action->isVisible()) continue;
    if (MnemonicOf(action->text()) == key) return QMenu::keyPressEvent(event);
    QString shown = action->text();
    shown.remove(QLatin1Char('&'));
    if (!firstLetterMatch && action->isEnabled() && !shown.isEmpty() && shown[0].toUpper() == key) {
      firstLetterMatch = action;
    }
  }
  if (!firstLetterMatch) return QMenu::keyPressEvent(event);
  setActiveAction(firstLetterMatch);
  QKeyEvent enter(QEvent::KeyPress, firstLetterMatch->menu() ? Qt::Key_Right : Qt::Key_Return,
                  Qt::NoModifier);
  QMenu::keyPressEvent(&enter);
}

}  // namespace vexalon
