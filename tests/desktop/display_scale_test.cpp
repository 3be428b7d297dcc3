// SPDX-License-Identifier: GPL-3.0-or-later
// The display scale: the picture shown larger or smaller, centred or scrolled, fitted to the
// window, and every gesture over it the same in image pixels as at one screen pixel each.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"
#include "tests/desktop/quick_picture_fixture.h"
#include "view/view_navigation.h"
#include "view/view_turning.h"

namespace vexalon {
namespace {

constexpr int W = 320, H = 200;

class DisplayScaleTest : public QuickPictureTest {
 protected:
  QAction* Item(int id) {
    for (QAction* top : window.menuBar()->actions()) {
      if (top->text() != QStringLiteral("&Display")) continue;
      emit top->menu()->aboutToShow();
      for (QAction* action : top->menu()->actions()) {
        if (action->data().toInt() == id) return action;
      }
    }
    return nullptr;
  }
  QScrollArea& Area() { return window.ScrollArea(); }

  // The gestures of one scale, made at the screen points of the same image pixels (multiples
  // of 4, whole screen pixels at every scale): a zoom into a rectangle, a wheel notch, a pan
  // and a turn, each calculated; the record after them.
  ParameterRecord Gestures(double scale) {
    const auto at = [scale](double x, double y) {
      return QPoint(int(std::lround(x * scale)), int(std::lround(y * scale)));
    };
    window.Control.FractalParameters = start;
    window.Control.UpdateWorkParameters();
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, at(40, 32));
    QTest::mouseMove(&View(), at(120, 60));
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at(200, 92));
    EXPECT_TRUE(WaitUntilIdle(window));
    Wheel(at(100, 60), 120);
    EXPECT_TRUE(WaitUntilIdle(window));
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, at(160, 100));
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, at(180, 80));
    EXPECT_TRUE(WaitUntilIdle(window));
    QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, at(100, 100));
    QTest::mouseMove(&View(), at(140, 112));
    QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, at(180, 152));
    EXPECT_TRUE(WaitUntilIdle(window));
    return window.Control.FractalParameters;
  }
};

// The picture stays what it is; only the view's size follows the scale, centred in the window
// when it is smaller, scrolled when larger.
TEST_F(DisplayScaleTest, TheScaleChangesOnlyWhatIsShown) {
  Calculate(window);
  const std::vector<uint8_t> picture = Pixels(*window.Image);
  const struct {
    int Percent;
    QSize Shown;
    bool Scrolls;
  } cases[] = {{25, {80, 50}, false},
               {50, {160, 100}, false},
               {200, {640, 400}, false},
               {400, {1280, 800}, true},
               {100, {320, 200}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Percent);
    Item(DisplayScaleCommand(c.Percent))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window.DisplayScale(), c.Percent);
    EXPECT_TRUE(Item(DisplayScaleCommand(c.Percent))->isChecked());
    EXPECT_EQ(View().size(), c.Shown);
    EXPECT_EQ(Area().horizontalScrollBar()->isVisible(), c.Scrolls);
    if (!c.Scrolls) {
      const QRect shown = View().geometry();
      const QSize room = Area().viewport()->size();
      EXPECT_LE(std::abs(shown.left() - (room.width() - shown.width()) / 2), 1);
      EXPECT_LE(std::abs(shown.top() - (room.height() - shown.height()) / 2), 1);
    }
    EXPECT_EQ(Pixels(*window.Image), picture);
    EXPECT_EQ(window.View().ShownPicture().size(), QSize(W, H));
  }
  EXPECT_EQ(window.Control.Calculating, 0);  // no scale calculates

  // Larger and Smaller step through the scales, and stop at their ends.
  const std::vector<int> larger{200, 400, 400}, smaller{200, 100, 50, 25, 25};
  for (int percent : larger) {
    window.Command(kCmLargerScale);
    EXPECT_EQ(window.DisplayScale(), percent);
  }
  for (int percent : smaller) {
    window.Command(kCmSmallerScale);
    EXPECT_EQ(window.DisplayScale(), percent);
  }
}

TEST_F(DisplayScaleTest, FitToWindowFollowsTheWindowsSize) {
  window.Command(DisplayScaleCommand(0));
  QApplication::processEvents();
  const QSize room = window.ClientSize();
  const double scale = std::min(double(room.width()) / W, double(room.height()) / H);
  EXPECT_DOUBLE_EQ(window.ShownScale(), scale);
  EXPECT_FALSE(Area().horizontalScrollBar()->isVisible());
  EXPECT_FALSE(Area().verticalScrollBar()->isVisible());
  EXPECT_TRUE(View().width() == room.width() || View().height() == room.height());
  window.resize(500, 400);
  QApplication::processEvents();
  const QSize smaller = window.ClientSize();
  EXPECT_DOUBLE_EQ(window.ShownScale(),
                   std::min(double(smaller.width()) / W, double(smaller.height()) / H));
  // A larger image fits too, smaller than one screen pixel each.
  window.Command(FixedImageSizeCommand(1920, 1080));
  QApplication::processEvents();
  EXPECT_LT(window.ShownScale(), 1.0);
  EXPECT_LE(View().width(), smaller.width());
  EXPECT_LE(View().height(), smaller.height());
}

// A zoom, a wheel notch, a pan and a turn at the screen points of the same image pixels end on
// the same record at every scale as at one screen pixel each.
TEST_F(DisplayScaleTest, GesturesAreExactThroughTheScale) {
  const ParameterRecord unscaled = Gestures(1.0);
  EXPECT_FALSE(SameParameters(unscaled, start));
  for (int percent : {25, 50, 200, 400}) {
    SCOPED_TRACE(percent);
    window.Command(DisplayScaleCommand(percent));
    QApplication::processEvents();
    const ParameterRecord scaled = Gestures(percent / 100.0);
    EXPECT_TRUE(SameParameters(scaled, unscaled));
  }
  EXPECT_TRUE(errors.empty());
}

// The scroll area takes no keys: the arrows still turn the object, at every scale.
TEST_F(DisplayScaleTest, ArrowKeysStillTurnTheObject) {
  window.Command(DisplayScaleCommand(400));  // scroll bars
  QApplication::setActiveWindow(&window);
  window.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(Area().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(View().focusPolicy(), Qt::NoFocus);
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : static_cast<QWidget*>(&window), Qt::Key_Right);
  EXPECT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, TurnBy(start, 15, 0)));
}

}  // namespace
}  // namespace vexalon
