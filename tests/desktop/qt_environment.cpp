// SPDX-License-Identifier: GPL-3.0-or-later
// Main of the desktop tests: one QApplication for all of them. Without a
// display of its own choosing the binary draws off screen, also when the test
// list is read at build time.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
