// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/command_enablers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/command_ids.h"

namespace vexalon {
namespace {

EnablerState State(uint16_t calculating, uint16_t edgeTrace) {
  EnablerState s;
  s.Calculating = calculating;
  s.EdgeTrace = edgeTrace;
  s.MinSubdivision = 3;
  s.HorizontalResolution = 8;
  s.VerticalResolution = 7;  // not offered by the menu: no item checked
  s.ImageSizeCmd = FixedImageSizeCommand(640, 480);
  s.ClientWidth = 632;
  s.ClientHeight = 413;
  return s;
}

// Expected appearance: 'E' enabled, 'G' greyed, '-' no enabler; check 1/0, -1 none.
struct Row {
  int id;
  char idle, idleTrace, calculating, calculatingTrace;
  int check;  // in every state (the check marks do not depend on Calculating here)
};

TEST(CommandEnablersTest, TableOfStates) {
  const std::vector<Row> rows = {
      {kCmEditPalette, '-', '-', '-', '-', -1},
      {kCmLoadPalette, '-', '-', '-', '-', -1},
      {kCmSavePalette, '-', '-', '-', '-', -1},
      {kCmInitValues, '-', '-', '-', '-', -1},
      {kCmSaveValues, '-', '-', '-', '-', -1},
      {kCmLoadValues, '-', '-', '-', '-', -1},
      {kCmExit, '-', '-', '-', '-', -1},
      {kCmHelp, '-', '-', '-', '-', -1},
      {kCmCopyToClipboard, 'E', 'E', 'G', 'G', -1},
      {kMinSubdivisionPopup, 'G', 'E', 'G', 'G', -1},
      {MinSubdivisionCommand(1), 'E', 'E', 'E', 'E', 0},
      {MinSubdivisionCommand(3), 'E', 'E', 'E', 'E', 1},
      {MinSubdivisionCommand(5), 'E', 'E', 'E', 'E', 0},
      {kCmCalculate, 'E', 'E', 'E', 'E', -1},
      {kHorizontalPopup, 'E', 'G', 'G', 'G', -1},
      {kVerticalPopup, 'E', 'G', 'G', 'G', -1},
      {HorizontalBlockCommand(1), 'E', 'E', 'E', 'E', 0},
      {HorizontalBlockCommand(8), 'E', 'E', 'E', 'E', 1},
      {HorizontalBlockCommand(32), 'E', 'E', 'E', 'E', 0},
      {VerticalBlockCommand(1), 'E', 'E', 'E', 'E', 0},
      {VerticalBlockCommand(16), 'E', 'E', 'E', 'E', 0},
      {FixedImageSizeCommand(320, 200), 'E', 'E', 'G', 'G', 0},
      {FixedImageSizeCommand(640, 480), 'E', 'E', 'G', 'G', 1},
      {FixedImageSizeCommand(1024, 768), 'E', 'E', 'G', 'G', 0},
      {kCmWindowImageSize, 'E', 'E', 'G', 'G', 0},
      {kCmCustomImageSize, 'E', 'E', 'G', 'G', 0},
      {kCmSavePicture, 'E', 'E', 'G', 'G', -1},
  };
  const EnablerState states[4] = {State(0, 0), State(0, 1), State(1, 0), State(1, 1)};
  for (const Row& row : rows) {
    const char expected[4] = {row.idle, row.idleTrace, row.calculating, row.calculatingTrace};
    for (int n = 0; n < 4; ++n) {
      const CommandAppearance a = EnableCommand(row.id, states[n]);
      SCOPED_TRACE("id " + std::to_string(row.id) + " state " + std::to_string(n));
      EXPECT_EQ(a.HasEnabler, expected[n] != '-');
      EXPECT_EQ(a.Enabled, expected[n] != 'G');
      EXPECT_EQ(a.SetsCheck, row.check >= 0);
      if (row.check >= 0) {
        EXPECT_EQ(a.Checked, row.check == 1);
      }
    }
  }
  // The edge-trace item's check follows EdgeTrace.
  EXPECT_FALSE(EnableCommand(2010, State(0, 0)).Checked);
  EXPECT_TRUE(EnableCommand(2010, State(0, 1)).Checked);
  EXPECT_FALSE(EnableCommand(2010, State(1, 1)).Enabled);
}

TEST(CommandEnablersTest, ReplacementTexts) {
  EXPECT_EQ(EnableCommand(2024, State(0, 0)).Text, "Calculate Fractal");
  EXPECT_EQ(EnableCommand(2024, State(1, 0)).Text, "Stop calculation!");
  EXPECT_EQ(EnableCommand(2117, State(0, 0)).Text, "WindowSize (632 * 413)");
  EnablerState window = State(0, 0);
  window.ImageSizeCmd = kCmWindowImageSize;
  EXPECT_TRUE(EnableCommand(2117, window).Checked);
  EXPECT_FALSE(EnableCommand(2109, window).Checked);
  EXPECT_TRUE(EnableCommand(2006, State(0, 0)).Text.empty());
}

}  // namespace
}  // namespace vexalon
