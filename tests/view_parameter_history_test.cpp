// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "engine/parameter_record.h"
#include "view/parameter_history.h"

namespace vexalon {
namespace {

// A chain of records, each differing from the one before in another field.
std::vector<ParameterRecord> Chain(int length) {
  std::vector<ParameterRecord> chain(1);
  SetDefaultParameters(chain[0]);
  for (int n = 1; n < length; ++n) {
    ParameterRecord next = chain.back();
    switch (n % 4) {
      case 0:
        next.MinX = next.MinX * 0.5f;
        break;
      case 1:
        next.MaxY = next.MaxY + 0.125f;
        break;
      case 2:
        next.RotateZ = float(n);
        break;
      default:
        next.MaxIterations = uint16_t(n);
        break;
    }
    chain.push_back(next);
  }
  return chain;
}

TEST(ViewParameterHistoryTest, UndoAndRedoRestoreEveryRecordOfAChain) {
  const std::vector<ParameterRecord> chain = Chain(150);
  ParameterHistory history;
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  for (std::size_t n = 1; n < chain.size(); ++n) history.Record(chain[n - 1], chain[n]);

  ParameterRecord current = chain.back();
  for (std::size_t n = chain.size() - 1; n > 0; --n) {
    ASSERT_TRUE(history.CanUndo()) << n;
    current = *history.Undo(current);
    ASSERT_TRUE(SameParameters(current, chain[n - 1])) << n;
  }
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Undo(current));
  for (std::size_t n = 1; n < chain.size(); ++n) {
    ASSERT_TRUE(history.CanRedo()) << n;
    current = *history.Redo(current);
    ASSERT_TRUE(SameParameters(current, chain[n])) << n;
  }
  EXPECT_FALSE(history.CanRedo());
  EXPECT_FALSE(history.Redo(current));
}

TEST(ViewParameterHistoryTest, ANewStepAfterAnUndoDropsTheRedoSteps) {
  const std::vector<ParameterRecord> chain = Chain(4);
  ParameterHistory history;
  history.Record(chain[0], chain[1]);
  history.Record(chain[1], chain[2]);
  ParameterRecord current = *history.Undo(chain[2]);
  history.Record(current, chain[3]);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_TRUE(SameParameters(*history.Undo(chain[3]), chain[1]));
  EXPECT_TRUE(SameParameters(*history.Undo(chain[1]), chain[0]));
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(SameParameters(*history.Redo(chain[0]), chain[1]));
  EXPECT_TRUE(SameParameters(*history.Redo(chain[1]), chain[3]));
}

TEST(ViewParameterHistoryTest, AFullHistoryForgetsItsOldestSteps) {
  const std::vector<ParameterRecord> chain = Chain(8);
  ParameterHistory history(5);
  for (std::size_t n = 1; n < chain.size(); ++n) history.Record(chain[n - 1], chain[n]);
  ParameterRecord current = chain.back();
  for (int n = 0; n < 5; ++n) current = *history.Undo(current);
  EXPECT_TRUE(SameParameters(current, chain[2]));
  EXPECT_FALSE(history.CanUndo());
}

TEST(ViewParameterHistoryTest, BlockSizesAreNoPartOfTheHistory) {
  ParameterRecord a;
  SetDefaultParameters(a);
  ParameterRecord blocks = a;
  blocks.HorizontalResolution = 8;
  ParameterHistory history;
  history.Record(a, a);  // nothing changed
  history.Record(a, blocks);
  EXPECT_FALSE(history.CanUndo());

  ParameterRecord zoomed = a;
  zoomed.MaxX = 0.5f;
  history.Record(a, zoomed);
  ParameterRecord current = zoomed;
  current.VerticalResolution = 16;  // set after the step
  const ParameterRecord undone = *history.Undo(current);
  EXPECT_EQ(undone.MaxX, a.MaxX);
  EXPECT_EQ(undone.VerticalResolution, 16);
  EXPECT_EQ(undone.HorizontalResolution, a.HorizontalResolution);
  const ParameterRecord redone = *history.Redo(undone);
  EXPECT_EQ(redone.MaxX, 0.5f);
  EXPECT_EQ(redone.VerticalResolution, 16);
}

// A loaded file changes the lighting with the record; the steps of the record alone (a zoom,
// a turn) leave whatever lighting is current.
TEST(ViewParameterHistoryTest, StepsWithTheLightingRestoreItAndOthersKeepIt) {
  SceneRecord classic = DefaultScene();
  SceneRecord lit = classic;
  lit.Lighting.Renderer = RendererKind::Lit;
  lit.Lighting.Fog = 0.5f;
  ParameterHistory history;
  history.Record(classic, lit);  // the lighting alone changed: a step
  ASSERT_TRUE(history.CanUndo());
  SceneRecord zoomed = lit;
  zoomed.Fractal.MaxX = 0.5f;
  history.Record(lit.Fractal, zoomed.Fractal);

  SceneRecord current = zoomed;
  current = *history.Undo(current);
  EXPECT_TRUE(SameScene(current, lit));
  current = *history.Undo(current);
  EXPECT_TRUE(SameScene(current, classic));
  current = *history.Redo(current);
  EXPECT_TRUE(SameScene(current, lit));
  current = *history.Redo(current);
  EXPECT_TRUE(SameScene(current, zoomed));

  history.Record(zoomed, zoomed);  // nothing changed
  SceneRecord blocks = zoomed;
  blocks.Fractal.HorizontalResolution = 4;
  history.Record(zoomed, blocks);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_TRUE(SameScene(*history.Undo(blocks), [&] {
    SceneRecord expected = lit;
    expected.Fractal.HorizontalResolution = 4;
    return expected;
  }()));
}

}  // namespace
}  // namespace vexalon
