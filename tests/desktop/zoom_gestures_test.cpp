// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/zoom_gestures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRubberBand>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "dialogs/init_parameter_dialog.h"
#include "engine/parameter_record.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/field_typing.h"
#include "tests/desktop/picture_helpers.h"
#include "tests/desktop/quick_picture_fixture.h"
#include "view/view_navigation.h"

namespace vexalon {
namespace {

constexpr int W = 320, H = 200;

TEST(AspectRectangleTest, TakesTheDragsWidthAndThePicturesAspect) {
  const struct {
    QPoint Press, Release;
    QRect Expected;
  } cases[] = {
      {{10, 20}, {90, 25}, {10, 20, 80, 50}},  // down and right; the height ignores the drag's
      {{90, 80}, {10, 75}, {10, 30, 80, 50}},  // up and left from the press point
      {{50, 50}, {54, 10}, {50, 47, 4, 3}},    // 4 * 200 / 320 = 2.5: halves up
      {{50, 50}, {62, 50}, {50, 50, 12, 8}},   // 7.5 up to 8
      {{50, 50}, {55, 90}, {50, 50, 5, 3}},    // 3.125 down to 3
      {{300, 150}, {400, 190}, {300, 150, 100, 63}},  // may reach beyond the picture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AspectRectangle(c.Press, c.Release, QSize(W, H)), c.Expected)
        << c.Press.x() << "," << c.Press.y() << " to " << c.Release.x() << "," << c.Release.y();
  }
}

class ZoomGesturesTest : public QuickPictureTest {
 protected:
  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(&View(), button, Qt::NoModifier, from);
    QTest::mouseMove(&View(), (from + to) / 2);
    QTest::mouseMove(&View(), to);
    QTest::mouseRelease(&View(), button, Qt::NoModifier, to);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&window, key, modifiers);
  }

  ParameterRecord Zoomed(const ParameterRecord& from, const PictureRectangle& rectangle) {
    const std::optional<ParameterRecord> zoomed = ZoomToRectangle(from, W, H, rectangle);
    EXPECT_TRUE(zoomed);
    return zoomed ? *zoomed : from;
  }

  // The record in both places, and its finished picture on the screen's image.
  void ExpectShown(const ParameterRecord& expected, const char* what) {
    EXPECT_TRUE(WaitUntilIdle(window)) << what;
    EXPECT_TRUE(SameParameters(window.Control.FractalParameters, expected)) << what;
    EXPECT_TRUE(SameParameters(window.Control.WorkParameters, expected)) << what;
    EXPECT_EQ(window.Control.Calculating, 0) << what;
    EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(expected, W, H)) << what;
  }

  QAction* Item(int id) {
    for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
      if (action->data().toInt() == id) return action;
    }
    return nullptr;
  }
};

TEST_F(ZoomGesturesTest, EachGestureIsOneStepThatCalculatesTheNewView) {
  Drag(Qt::LeftButton, {40, 30}, {120, 10});  // 80 wide, 50 high, up from the press point
  const ParameterRecord drag = Zoomed(start, {40, 120, -20, 30});
  ExpectShown(drag, "left-drag");

  Wheel({100, 60}, 120);  // away from the user: in
  const ParameterRecord in = Zoomed(drag, ZoomAroundPoint(W, H, 100, 60, 2.0));
  ExpectShown(in, "wheel in");

  Wheel({10, 190}, -60);  // half a notch waits for the other half
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, in));
  Wheel({10, 190}, -60);
  const ParameterRecord out = Zoomed(in, ZoomAroundPoint(W, H, 10, 190, 0.5));
  ExpectShown(out, "wheel out");

  Drag(Qt::RightButton, {200, 100}, {170, 125});  // the picture follows the mouse
  const ParameterRecord pan = Zoomed(out, PanBy(W, H, -30, 25));
  ExpectShown(pan, "right-drag");
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(window.History().CanUndo());
}

TEST_F(ZoomGesturesTest, ClicksAndGesturesBesideThePictureDoNothing) {
  Drag(Qt::LeftButton, {40, 30}, {43, 90});     // narrower than 4 pixels: a click
  Drag(Qt::LeftButton, {400, 30}, {480, 90});   // beside the picture
  Drag(Qt::LeftButton, {40, 250}, {120, 300});  // below it
  Drag(Qt::RightButton, {50, 50}, {50, 50});    // a right click
  Drag(Qt::RightButton, {330, 50}, {200, 50});
  Wheel({500, 100}, 120);
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, start));
  EXPECT_FALSE(window.History().CanUndo());
  for (uint8_t index : Pixels(*window.Image)) ASSERT_EQ(index, 255);  // nothing was calculated
  EXPECT_TRUE(errors.empty());
}

TEST_F(ZoomGesturesTest, TheRubberBandShowsTheRectangleWhileDragging) {
  QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, {100, 100});
  QTest::mouseMove(&View(), {60, 150});
  QRubberBand* band = View().findChild<QRubberBand*>();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->geometry(), QRect(60, 100, 40, 25));
  QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, {60, 150});
  EXPECT_FALSE(band->isVisible());
  ExpectShown(Zoomed(start, {60, 100, 100, 125}), "after the band");
}

TEST_F(ZoomGesturesTest, AZoomPastTheLimitIsRefusedWithAMessage) {
  window.Control.FractalParameters.MinX = 1.0f;
  window.Control.FractalParameters.MaxX = std::nextafter(1.0f, 2.0f);
  window.Control.UpdateWorkParameters();
  const ParameterRecord tiny = window.Control.FractalParameters;
  Wheel({0, 100}, 2 * 120);  // two notches at once: by 4
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("zoom limit")));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, tiny));
  EXPECT_FALSE(window.History().CanUndo());
  for (uint8_t index : Pixels(*window.Image)) ASSERT_EQ(index, 255);
}

TEST_F(ZoomGesturesTest, UndoAndRedoWalkTheStepsBitForBit) {
  EXPECT_FALSE(Item(kCmUndo)->isEnabled());
  EXPECT_FALSE(Item(kCmRedo)->isEnabled());
  EXPECT_EQ(Item(kCmUndo)->text(), QStringLiteral("&Undo\tCtrl+Z"));
  EXPECT_EQ(Item(kCmRedo)->text(), QStringLiteral("&Redo\tCtrl+Shift+Z"));
  // In the Edit popup, after its own item and a separator.
  QStringList edit;
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() != QStringLiteral("&Edit")) continue;
    for (QAction* entry : action->menu()->actions())
      edit << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
  }
  EXPECT_EQ(edit, QStringList({"C&opy to Clipboard", "-", "&Undo\tCtrl+Z", "&Redo\tCtrl+Shift+Z"}));

  std::vector<ParameterRecord> views = {start};
  Drag(Qt::LeftButton, {40, 30}, {200, 10});
  views.push_back(window.Control.FractalParameters);
  Wheel({150, 80}, 120);
  views.push_back(window.Control.FractalParameters);
  Drag(Qt::LeftButton, {300, 190}, {100, 0});
  views.push_back(window.Control.FractalParameters);
  EXPECT_TRUE(Item(kCmUndo)->isEnabled());
  EXPECT_FALSE(Item(kCmRedo)->isEnabled());

  window.Command(HorizontalBlockCommand(32));  // block sizes are no part of the history and stay
  const ParameterRecord blocks = window.Control.FractalParameters;
  for (ParameterRecord& view : views) view.HorizontalResolution = blocks.HorizontalResolution;

  Key(Qt::Key_Z, Qt::ControlModifier);
  ExpectShown(views[2], "first undo");
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  ExpectShown(views[0], "back at the first view");
  EXPECT_FALSE(Item(kCmUndo)->isEnabled());
  EXPECT_TRUE(Item(kCmRedo)->isEnabled());
  Key(Qt::Key_Z, Qt::ControlModifier);  // nothing left to undo
  ExpectShown(views[0], "one undo too many");

  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ExpectShown(views[1], "redo with Ctrl+Shift+Z");
  Key(Qt::Key_Y, Qt::ControlModifier);
  ExpectShown(views[2], "redo with Ctrl+Y");

  // A new step drops what was undone.
  Wheel({20, 20}, -120);
  EXPECT_FALSE(Item(kCmRedo)->isEnabled());
  window.Command(kCmRedo);
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters,
                             Zoomed(views[2], ZoomAroundPoint(W, H, 20, 20, 0.5))));
  window.Command(kCmUndo);
  ExpectShown(views[2], "undo from the menu");
}

TEST_F(ZoomGesturesTest, UndoDuringACalculationStartsItOver) {
  Drag(Qt::LeftButton, {40, 30}, {200, 10});
  const ParameterRecord zoomed = window.Control.FractalParameters;
  ASSERT_TRUE(WaitUntilIdle(window));
  window.Command(kCmCalculate);  // calculate the zoomed view again, and undo while it runs
  ASSERT_EQ(window.Control.Calculating, 1);
  EXPECT_TRUE(Item(kCmUndo)->isEnabled());
  Key(Qt::Key_Z, Qt::ControlModifier);
  ExpectShown(start, "undone during the run");
  Key(Qt::Key_Y, Qt::ControlModifier);
  ExpectShown(zoomed, "redone");
}

TEST_F(ZoomGesturesTest, AGestureDuringACalculationStartsItOver) {
  window.Command(kCmCalculate);
  ASSERT_EQ(window.Control.Calculating, 1);
  Wheel({80, 150}, 120);
  ExpectShown(Zoomed(start, ZoomAroundPoint(W, H, 80, 150, 2.0)), "zoomed during the run");
}

// Wheel notches that come faster than a run ends (during a long edge trace, say) each replace
// the run: none is lost, whenever it comes, and the picture at the end is the last view's.
TEST_F(ZoomGesturesTest, WheelNotchesDuringACalculationReplaceItOneByOne) {
  window.Command(kCmCalculate);
  ParameterRecord expected = start;
  for (int notch = 0; notch < 5; ++notch) {
    Wheel({80, 150}, 120);
    expected = Zoomed(expected, ZoomAroundPoint(W, H, 80, 150, 2.0));
    QTest::qWait(notch);  // the run replaced has from none to a few milliseconds to post
  }
  ExpectShown(expected, "five notches during the runs");
}

TEST_F(ZoomGesturesTest, InitValuesAndLoadValuesAreSteps) {
  // OK without a change is no step.
  window.RunDialog = [](QDialog& dialog) {
    dialog.show();
    QTest::mouseClick(dynamic_cast<InitParameterDialog&>(dialog).Controls().Button(1),
                      Qt::LeftButton);
    return dialog.result();
  };
  window.Command(kCmInitValues);
  EXPECT_FALSE(window.History().CanUndo());

  window.RunDialog = [](QDialog& d) {
    auto& dialog = dynamic_cast<InitParameterDialog&>(d);
    dialog.show();
    Type(dialog.Field(3015), "30");  // RotateY
    QTest::mouseClick(dialog.Controls().Button(1), Qt::LeftButton);
    return dialog.result();
  };
  window.Command(kCmInitValues);
  const ParameterRecord edited = window.Control.FractalParameters;
  EXPECT_EQ(edited.RotateY, 30.0f);

  QTemporaryDir dir;
  ParameterRecord file = start;
  file.RotateX = -20.0f;
  const QString path = dir.filePath(QStringLiteral("turned.VXN"));
  ASSERT_TRUE(SaveParameterFile(SystemPath(path), file));
  window.ChooseFileToOpen = [&](const QStringList&) { return path; };
  window.Command(kCmLoadValues);
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, file));

  window.Command(kCmUndo);
  ExpectShown(edited, "the load undone");
  window.Command(kCmUndo);
  ExpectShown(start, "the dialog undone");
  EXPECT_FALSE(window.History().CanUndo());
}

}  // namespace
}  // namespace vexalon
