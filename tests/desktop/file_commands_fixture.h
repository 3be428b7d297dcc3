// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "desktop/main_window.h"

namespace vexalon {

// A shown window whose open and save questions answer `chosen` and record the
// filters offered, and whose error messages are collected; the files live in
// a folder of the test's own.
class FileCommandsTest : public ::testing::Test {
 protected:
  FileCommandsTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.ChooseFileToOpen = [this](const QStringList& filters) {
      offered.push_back(filters);
      return chosen;
    };
    window.ChooseFileToSave = window.ChooseFileToOpen;
    window.show();
  }

  QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  VexalonWindow window;  // sets the default colours
  std::vector<QString> errors;
  std::vector<QStringList> offered;
  QString chosen;
};

}  // namespace vexalon
