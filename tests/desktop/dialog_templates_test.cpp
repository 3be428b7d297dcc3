// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/dialog_template.h"

namespace vexalon {
namespace {

std::vector<int> TabStopIds(const DialogTemplate& dialog) {
  std::vector<int> ids;
  for (std::size_t n = 0; n < dialog.ControlCount; ++n) {
    if (dialog.Controls[n].Style & kTabStop) ids.push_back(dialog.Controls[n].Id);
  }
  return ids;
}

// The tab order is also the order in which each dialog's edits exchange their
// values, so a slip here sends a value to the wrong field.
TEST(DialogTemplatesTest, TabStopsFollowTheTransferOrder) {
  struct Case {
    int Dialog;
    const char* Caption;
    std::vector<int> TabStops;
  };
  const Case cases[] = {
      {4001, "Initial values for Vexalon", {3001, 3002, 3005, 3006, 3009, 3010, 3011, 3012,
                                            3013, 3014, 3015, 3016, 3017, 3018, 3019, 3020,
                                            3021, 3022, 3023, 3024, 1,    2}},
      {4002,
       "Color-Editor",
       {5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011, 5012, 5013, 5014, 5015, 1,
        2}},
      {4003, "Give Image-Size, please..", {6001, 6003, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dialog);
    const DialogTemplate* dialog = FindDialogTemplate(c.Dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Id, c.Dialog);
    EXPECT_STREQ(dialog->Caption, c.Caption);
    EXPECT_STREQ(dialog->FontName, "MS Sans Serif");
    EXPECT_EQ(dialog->PointSize, 8);
    EXPECT_EQ(TabStopIds(*dialog), c.TabStops);
  }
  EXPECT_EQ(FindDialogTemplate(100), nullptr);
  EXPECT_EQ(FindDialogTemplate(4004), nullptr);
}

TEST(DialogTemplatesTest, ControlsLieInsideTheirDialogWithUniqueIds) {
  for (int id : {4001, 4002, 4003}) {
    SCOPED_TRACE(id);
    const DialogTemplate& dialog = *FindDialogTemplate(id);
    std::set<int> ids;
    for (std::size_t n = 0; n < dialog.ControlCount; ++n) {
      const ControlTemplate& c = dialog.Controls[n];
      SCOPED_TRACE(c.Text);
      EXPECT_GE(c.X, 0);
      EXPECT_GE(c.Y, 0);
      EXPECT_LE(c.X + c.Width, dialog.Width);
      EXPECT_LE(c.Y + c.Height, dialog.Height);
      if (c.Id != -1) {
        EXPECT_TRUE(ids.insert(c.Id).second) << "id " << c.Id << " twice";
      }
      const bool edit = c.Kind == ControlKind::Edit;
      if (edit) {
        EXPECT_EQ(c.Style & (kBorder | kTabStop), kBorder | kTabStop);
      }
      // Only the initial values' edits scroll; the short fields never need to.
      EXPECT_EQ((c.Style & kAutoHScroll) != 0, edit && id == 4001);
    }
  }
}

TEST(DialogTemplatesTest, OnlyThePickerAreasAreHidden) {
  std::vector<int> hidden;
  for (int id : {4001, 4002, 4003}) {
    const DialogTemplate& dialog = *FindDialogTemplate(id);
    for (std::size_t n = 0; n < dialog.ControlCount; ++n) {
      const ControlTemplate& c = dialog.Controls[n];
      if (!(c.Style & kHidden)) continue;
      hidden.push_back(c.Id);
      EXPECT_EQ(c.Kind, ControlKind::BlackFrame);
      EXPECT_EQ(c.Width, 40);
      EXPECT_EQ(c.Height, 40);
    }
  }
  EXPECT_EQ(hidden, (std::vector<int>{7003, 7001}));
}

TEST(DialogTemplatesTest, ColorEditorHasItsTwentySixControls) {
  const DialogTemplate& dialog = *FindDialogTemplate(4002);
  ASSERT_EQ(dialog.ControlCount, 26u);
  const ControlTemplate& help = dialog.Controls[25];
  EXPECT_EQ(help.Id, 1005);
  EXPECT_STREQ(help.Text, "Help");
  EXPECT_EQ(help.Style & kTabStop, 0u);
  EXPECT_EQ(dialog.Controls[23].Kind, ControlKind::DefaultPushButton);
}

}  // namespace
}  // namespace vexalon
