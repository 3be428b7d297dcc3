// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>

#include "desktop/command_ids.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "desktop/vexalon_app.h"
#include "dialogs/init_parameter_dialog.h"

namespace vexalon {
namespace {

TEST(WindowPlacementTest, TheUnmaximisedWindowFitsTheFreeArea) {
  for (const QRect free :
       {QRect(0, 0, 1280, 1024), QRect(0, 27, 1920, 1053), QRect(1280, 0, 800, 600)}) {
    const QRect normal = NormalWindowGeometry(free);
    SCOPED_TRACE(testing::Message() << free.x() << "," << free.y());
    EXPECT_TRUE(free.contains(normal));
    // Room left for a frame and a title bar on every side.
    EXPECT_GE(normal.top() - free.top(), 40);
    EXPECT_GE(normal.left() - free.left(), 40);
    EXPECT_EQ(normal.center().x() / 2, free.center().x() / 2);
  }
}

TEST(WindowPlacementTest, HelpOpensBesideTheDialogOnTheScreen) {
  const QRect free(0, 0, 1280, 1000);
  const QSize wanted(648, 596);
  const struct {
    const char* Name;
    QRect Dialog, Expected;
  } cases[] = {
      {"room on the right", {100, 100, 500, 300}, {600, 100, 648, 596}},
      {"room on the left only", {700, 100, 500, 300}, {52, 100, 648, 596}},
      {"low on the screen: moved up to fit", {100, 800, 500, 150}, {600, 404, 648, 596}},
      {"no room for the whole width: narrower on the roomier side",
       {168, 183, 610, 290},
       {778, 183, 502, 596}},
      {"no room for a readable width: over the dialog, on the roomier side",
       {300, 100, 700, 300},
       {0, 100, 400, 596}},
      {"no dialog: centred", {}, {316, 202, 648, 596}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QRect place = HelpWindowPlace(wanted, c.Dialog, free);
    EXPECT_EQ(place, c.Expected);
    EXPECT_TRUE(free.contains(place));
  }
  // Never larger than the screen's free area.
  EXPECT_EQ(HelpWindowPlace(wanted, {}, QRect(0, 0, 600, 400)), QRect(0, 0, 600, 400));
}

TEST(WindowPlacementTest, ADialogsHelpButtonLeavesTheHelpUsable) {
  VexalonWindow window;
  window.show();
  QApplication::processEvents();
  bool checked = false;
  window.RunDialog = [&](QDialog& dialog) {
    // Window-modal: the main window waits, the help window does not.
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    dialog.show();
    QApplication::processEvents();
    auto* init = dynamic_cast<InitParameterDialog*>(&dialog);
    EXPECT_NE(init, nullptr);
    if (init) init->CmHelp();
    HelpWindow* help = ExistingHelpWindow();
    EXPECT_NE(help, nullptr);
    if (help) {
      EXPECT_TRUE(help->isVisible());
      EXPECT_EQ(help->parentWidget(), nullptr);  // not under the dialog's modality
      EXPECT_TRUE(dialog.screen()->availableGeometry().contains(help->frameGeometry()));
      help->close();
    }
    checked = true;
    return int(QDialog::Rejected);
  };
  window.Command(kCmInitValues);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vexalon
