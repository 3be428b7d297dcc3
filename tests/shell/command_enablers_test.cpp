// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_enablers.h"

namespace vexalon {
namespace {

EnablerState State(uint16_t calculating, uint16_t edgeTrace) {
  EnablerState s;
  s.Calculating = calculating;
  s.EdgeTrace = edgeTrace;
  s.MinSubdivision = 3;
  s.HorizontalResolution = 8;
  s.VerticalResolution = 7;  // not offered by the menu: no item checked
  s.ImageSizeCmd = 2109;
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
      {2000, '-', '-', '-', '-', -1}, {2002, '-', '-', '-', '-', -1},
      {2004, '-', '-', '-', '-', -1}, {2008, '-', '-', '-', '-', -1},
      {2026, '-', '-', '-', '-', -1}, {2028, '-', '-', '-', '-', -1},
      {24310, '-', '-', '-', '-', -1}, {1003, '-', '-', '-', '-', -1},
      {2006, 'E', 'E', 'G', 'G', -1}, {2013, 'G', 'E', 'G', 'G', -1},
      {2014, 'E', 'E', 'E', 'E', 0},  {2018, 'E', 'E', 'E', 'E', 1},
      {2022, 'E', 'E', 'E', 'E', 0},  {2024, 'E', 'E', 'E', 'E', -1},
      {2031, 'E', 'G', 'G', 'G', -1}, {2051, 'E', 'G', 'G', 'G', -1},
      {2032, 'E', 'E', 'E', 'E', 0},  {2042, 'E', 'E', 'E', 'E', 1},
      {2048, 'E', 'E', 'E', 'E', 0},  {2052, 'E', 'E', 'E', 'E', 0},
      {2066, 'E', 'E', 'E', 'E', 0},  {2101, 'E', 'E', 'G', 'G', 0},
      {2109, 'E', 'E', 'G', 'G', 1},  {2115, 'E', 'E', 'G', 'G', 0},
      {2117, 'E', 'E', 'G', 'G', 0},  {2119, 'E', 'E', 'G', 'G', 0},
      {2300, 'E', 'E', 'G', 'G', -1},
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
  window.ImageSizeCmd = 2117;
  EXPECT_TRUE(EnableCommand(2117, window).Checked);
  EXPECT_FALSE(EnableCommand(2109, window).Checked);
  EXPECT_TRUE(EnableCommand(2006, State(0, 0)).Text.empty());
}

}  // namespace
}  // namespace vexalon
