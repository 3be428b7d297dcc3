// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "desktop/turn_gestures.h"
#include "engine/parameter_record.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"
#include "tests/desktop/quick_picture_fixture.h"
#include "view/view_turning.h"

namespace vexalon {
namespace {

constexpr int W = 320, H = 200;

class TurningTest : public QuickPictureTest {
 protected:
  // The record in both places, and its finished picture on the screen's image.
  void ExpectShown(const ParameterRecord& expected, const char* what) {
    EXPECT_TRUE(WaitUntilIdle(window)) << what;
    EXPECT_TRUE(SameParameters(window.Control.FractalParameters, expected)) << what;
    EXPECT_TRUE(SameParameters(window.Control.WorkParameters, expected)) << what;
    EXPECT_EQ(window.Control.Calculating, 0) << what;
    EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(expected, W, H)) << what;
  }

  // Undo steps back through `steps` (latest last) to `start`, one record each.
  void ExpectUndoSteps(const std::vector<ParameterRecord>& steps) {
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
      ASSERT_TRUE(SameParameters(window.Control.FractalParameters, *step));
      window.Command(kCmUndo);
    }
    EXPECT_TRUE(SameParameters(window.Control.FractalParameters, start));
    EXPECT_FALSE(window.History().CanUndo());
  }

  QString StatusText() { return window.Status().Text(); }
};

TEST_F(TurningTest, MiddleAndShiftLeftDragsTurnByTheDistanceFromThePress) {
  const struct {
    const char* Name;
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Modifiers;
    QPoint From, Via, To;
  } drags[] = {
      {"middle, right and down", Qt::MiddleButton, Qt::NoModifier, {40, 30}, {300, 10}, {120, 80}},
      {"Shift+left, up and left",
       Qt::LeftButton,
       Qt::ShiftModifier,
       {200, 150},
       {10, 10},
       {150, 100}},
  };
  std::vector<ParameterRecord> steps;
  for (const auto& d : drags) {
    const ParameterRecord before = window.Control.FractalParameters;
    QTest::mousePress(&View(), d.Button, d.Modifiers, d.From);
    QTest::mouseMove(&View(), d.Via);  // only the release point counts
    QTest::mouseMove(&View(), d.To);
    QTest::mouseRelease(&View(), d.Button, d.Modifiers, d.To);
    const QPoint moved = d.To - d.From;
    steps.push_back(TurnByDrag(before, W, H, moved.x(), moved.y()));
    ExpectShown(steps.back(), d.Name);
  }
  // The light and the box stay: only the angles turn.
  EXPECT_EQ(window.Control.FractalParameters.LightX, start.LightX);
  EXPECT_EQ(window.Control.FractalParameters.MinX, start.MinX);
  EXPECT_TRUE(errors.empty());
  ExpectUndoSteps(steps);  // one step per drag, whatever its moves
}

TEST_F(TurningTest, ADragShowsCoarseDraftsThatNeverEnterTheRecord) {
  QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {100, 100});
  QTest::mouseMove(&View(), {180, 100});  // the first move starts a draft at once
  const ParameterRecord turned = TurnByDrag(start, W, H, 80, 0);
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, turned));
  EXPECT_EQ(window.Control.Calculating, 1);
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(window.Control.FractalParameters.HorizontalResolution, 1);
  EXPECT_EQ(window.Control.FractalParameters.VerticalResolution, 1);
  ParameterRecord coarse = turned;  // a drag's first draft: 2 x 2 blocks
  coarse.HorizontalResolution = coarse.VerticalResolution = 2;
  EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(coarse, W, H)) << "the draft";

  // A move right after it waits its turn, and comes.
  QTest::mouseMove(&View(), {180, 150});
  const ParameterRecord later = TurnByDrag(start, W, H, 80, 50);
  QTRY_VERIFY_WITH_TIMEOUT(SameParameters(window.Control.FractalParameters, later), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(window.Control.Calculating, uint16_t(0), 5000);

  QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {180, 150});
  ExpectShown(later, "after the release: the full picture");
  ExpectUndoSteps({later});
}

TEST(DraftBlockSizeTest, TheFinestThatKeepsADraftWithin35Milliseconds) {
  const struct {
    int Current;
    double Seconds;  // of the whole last draft
    int Next;
  } cases[] = {
      {2, 0.008, 1},  // 32 ms without blocks
      {2, 0.02, 2},   // 80 ms in single pixels, 20 in 2 x 2
      {2, 0.1, 4},    // 3 x 3 would take 44 ms, 4 x 4 25
      {1, 0.19, 3},   // 2 x 2 would take 48 ms
      {4, 0.008, 2},  // faster again: finer (32 ms in 2 x 2)
      {2, 0.5, 8},    // 2 s in single pixels: 31 ms in 8 x 8
      {2, 1.0, 12},   // 4 s: 62 ms in 8 x 8, 28 in 12 x 12
      {2, 5.0, 16},   // the coarsest past 12, whatever it takes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextDraftBlockSize(c.Current, c.Seconds), c.Next) << c.Current << " " << c.Seconds;
  }
}

TEST_F(TurningTest, DragsBesideThePictureAndStillDragsDoNothing) {
  QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {400, 30});  // beside it
  QTest::mouseMove(&View(), {100, 30});
  QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {100, 30});
  QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {50, 50});  // a middle click
  QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {50, 50});
  Wheel({500, 100}, 120, Qt::ControlModifier);
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, start));
  EXPECT_FALSE(window.History().CanUndo());
  for (uint8_t index : Pixels(*window.Image)) ASSERT_EQ(index, 255);  // nothing was calculated
}

TEST_F(TurningTest, ArrowKeysTurnByFifteenDegreesEachAStep) {
  const struct {
    Qt::Key Key;
    double AboutY, AboutX;
  } keys[] = {
      {Qt::Key_Right, 15, 0}, {Qt::Key_Down, 0, 15}, {Qt::Key_Left, -15, 0}, {Qt::Key_Up, 0, -15}};
  std::vector<ParameterRecord> steps;
  for (const auto& k : keys) {
    const ParameterRecord before = window.Control.FractalParameters;
    QTest::keyClick(&window, k.Key);
    steps.push_back(TurnBy(before, k.AboutY, k.AboutX));
    ExpectShown(steps.back(), QKeySequence(k.Key).toString().toStdString().c_str());
  }
  ExpectUndoSteps(steps);
}

TEST_F(TurningTest, CtrlWheelMovesTheFourthCoordinateANotchAStep) {
  std::vector<ParameterRecord> steps;
  const auto notch = [&](double step) {
    steps.push_back(ShiftFourthDimension(steps.empty() ? start : steps.back(), step));
  };
  Wheel({100, 60}, 120, Qt::ControlModifier);  // up: +0.05
  notch(0.05);
  ExpectShown(steps.back(), "Ctrl+wheel up");
  Wheel({100, 60}, -2 * 120, Qt::ControlModifier | Qt::ShiftModifier);  // two fine notches down
  notch(-0.005);
  notch(-0.005);
  ExpectShown(steps.back(), "Ctrl+Shift+wheel down");
  Wheel({100, 60}, 60, Qt::ControlModifier);  // half a notch waits for the other half
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, steps.back()));
  // The zoom's plain wheel is not the fourth coordinate's.
  EXPECT_EQ(window.Control.FractalParameters.MinX, start.MinX);
  ExpectUndoSteps(steps);
}

TEST_F(TurningTest, TheStatusBarTellsProgressTimeAndStops) {
  EXPECT_EQ(StatusText(), QStringLiteral("320 x 200, not calculated yet (F5: calculate)"));
  Calculate(window);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^320 x 200 in \\d+(\\.\\d\\d?)? s$"))
                  .match(StatusText())
                  .hasMatch())
      << StatusText().toStdString();

  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return StatusText().contains(QStringLiteral("%")); }));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Calculating: \\d{1,3} %, \\d+(\\.\\d\\d?)? s$"))
                  .match(StatusText())
                  .hasMatch())
      << StatusText().toStdString();
  // Stopped once some of the picture is drawn.
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return Pixels(*window.Image).front() != 255; }));
  window.Command(kCmCalculate);
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^Stopped at \\d{1,2} %$")).match(StatusText()).hasMatch())
      << StatusText().toStdString();
}

TEST_F(TurningTest, TheStatusBarLiesOutsideThePicturesClientArea) {
  QStatusBar* bar = window.statusBar();
  ASSERT_TRUE(bar->isVisible());
  // The client area is the scroll area that holds the picture, the bar below it.
  QWidget& area = window.ScrollArea();
  EXPECT_GE(bar->geometry().top(), area.geometry().bottom());
  EXPECT_EQ(window.ClientSize(), area.size());
  window.Command(kCmWindowImageSize);  // ImageSize > Window (): the area's size, not the bar's
  EXPECT_EQ(QSize(window.Image->Width(), window.Image->Height()), area.size());
  QApplication::processEvents();
  EXPECT_EQ(View().size(), area.size());  // all of it, without scroll bars
}

TEST_F(TurningTest, F5CalculatesAndF1OpensTheHelp) {
  QTest::keyClick(&window, Qt::Key_F5);
  ExpectShown(start, "F5");
  QTest::keyClick(&window, Qt::Key_F1);
  ASSERT_NE(ExistingHelpWindow(), nullptr);
  EXPECT_TRUE(ExistingHelpWindow()->isVisible());
  ExistingHelpWindow()->close();
}

}  // namespace
}  // namespace vexalon
