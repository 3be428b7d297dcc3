// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace vexalon {

// Replaces the field's text by typing, as a user would: select all, then the
// keys (none at all empties the field).
inline void Type(QLineEdit& edit, const char* keys) {
  edit.setFocus();
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, QString::fromLatin1(keys));
}

}  // namespace vexalon
