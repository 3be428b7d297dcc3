// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/message_prompts.h"

#include <QMessageBox>

std::function<void(const QString& text)> WarningBoxOver(QWidget* parent, const QString& caption) {
  return [parent, caption](const QString& text) { QMessageBox::warning(parent, caption, text); };
}

std::function<bool(const QString& text)> YesNoQuestionOver(QWidget* parent,
                                                           const QString& caption) {
  return [parent, caption](const QString& text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
}
