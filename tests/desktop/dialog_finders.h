// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QThread>
#include <QWidget>
#include <functional>

namespace vexalon {

// The field a dialog's label (its text as written, "&Frames:") names as its buddy, or null.
template <typename T>
T* Labelled(QWidget& dialog, const QString& text) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return qobject_cast<T*>(label->buddy());
  }
  return nullptr;
}

// The dialog's button with this text, or null.
inline QPushButton* Button(QWidget& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Processes events until the condition holds (a job on a thread of its own reports through
// them); false after the time limit, which no machine reaches without a fault.
inline bool Until(const std::function<bool()>& done, int milliseconds = 120000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace vexalon
