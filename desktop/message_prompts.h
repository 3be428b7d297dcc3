// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

// A non-modal dialog's warning and yes/no question as message boxes over it, with its caption;
// the dialogs keep them as replaceable members so that tests can answer without a screen.
std::function<void(const QString& text)> WarningBoxOver(QWidget* parent, const QString& caption);
std::function<bool(const QString& text)> YesNoQuestionOver(QWidget* parent, const QString& caption);
