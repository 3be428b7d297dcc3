// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "desktop/command_ids.h"
#include "engine/calculation_control.h"
#include "image/color_settings.h"
#include "image/packed_dib.h"
#include "jobs/headless_host.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    window.AskYesNo = [this](const QString& caption, const QString& text) {
      questions.push_back(caption + "|" + text);
      return answer;
    };
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.resize(700, 560);
    window.show();
    QApplication::processEvents();
  }

  void Settle() {
    for (int n = 0; n < 5; ++n) QApplication::processEvents();
  }

  // Runs the enablers of the popup that holds the item, as opening it would.
  QAction* Item(int id) {
    QAction* action = nullptr;
    for (QAction* top : window.menuBar()->actions()) {
      if (!top->menu()) continue;
      for (QMenu* popup :
           top->menu()->findChildren<QMenu*>(QString(), Qt::FindChildrenRecursively)) {
        emit popup->aboutToShow();
      }
      emit top->menu()->aboutToShow();
    }
    for (QAction* candidate : window.menuBar()->findChildren<QAction*>()) {
      if (candidate->data().toInt() == id) action = candidate;
    }
    return action;
  }

  VexalonWindow window;
  std::vector<QString> questions;
  std::vector<QString> errors;
  bool answer = true;
};

TEST_F(MainWindowTest, StartsWithCaptionDefaultsAndAClearedImage) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon v1.2b"));
  EXPECT_EQ(window.ImageSizeCmd, 2109);
  ASSERT_TRUE(window.Image);
  EXPECT_EQ(window.Image->Width(), 640);
  EXPECT_EQ(window.Image->Height(), 480);
  for (uint8_t n : Pixels(*window.Image)) ASSERT_EQ(n, 255);
  EXPECT_TRUE(Item(FixedImageSizeCommand(640, 480))->isChecked());
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainWindowTest, MenuHoldsEveryCommandWithItsText) {
  const struct {
    int id;
    const char* text;
  } items[] = {{2000, "E&dit Palette"},
               {2002, "L&oad Palette"},
               {2004, "S&ave Palette"},
               {2008, "&Init Values"},
               {2028, "&Load Values"},
               {2026, "&Save Values"},
               {24310, "E&xit\tAlt+F4"},
               {2006, "C&opy to Clipboard"},
               {2010, "&Use Edge-Trace algorithm"},
               {2013, "&Minimum subdivision"},
               {2022, "5"},
               {2031, "&Horizontal"},
               {2048, "32"},
               {2051, "&Vertical"},
               {2062, "8"},
               {2101, "320 * 200"},
               {2115, "1024 * 768"},
               {2119, "Custom..."},
               {1003, "&Help"}};
  for (const auto& item : items) {
    QAction* action = Item(item.id);
    ASSERT_NE(action, nullptr) << item.id;
    EXPECT_EQ(action->text(), QString::fromUtf8(item.text)) << item.id;
  }
  QStringList bar;
  for (QAction* top : window.menuBar()->actions())
    if (top->menu()) bar << top->text();
  // The menus of the menu resource, then the one added after them.
  EXPECT_EQ(bar, QStringList({"&System", "&Edit", "&Vexalon", "&PixelSize", "&ImageSize", "&Help",
                              "&Display"}));
  EXPECT_EQ(Item(kCmCalculate)->text(), QStringLiteral("Calculate Fractal"));
  const QSize client = window.ClientSize();
  EXPECT_EQ(Item(kCmWindowImageSize)->text(),
            QStringLiteral("WindowSize (%1 * %2)").arg(client.width()).arg(client.height()));
}

TEST_F(MainWindowTest, OptionCommandsSetStateAndCheckMarks) {
  window.Command(kCmEdgeTrace);
  EXPECT_EQ(window.Control.EdgeTrace, 1);
  EXPECT_TRUE(Item(kCmEdgeTrace)->isChecked());
  EXPECT_TRUE(Item(kMinSubdivisionPopup)->isEnabled());
  EXPECT_FALSE(Item(kHorizontalPopup)->isEnabled());
  window.Command(MinSubdivisionCommand(4));
  EXPECT_EQ(window.Control.MinSubdivision, 4);
  EXPECT_TRUE(Item(MinSubdivisionCommand(4))->isChecked());
  EXPECT_FALSE(Item(MinSubdivisionCommand(1))->isChecked());
  window.Command(kCmEdgeTrace);
  window.Command(HorizontalBlockCommand(16));
  window.Command(VerticalBlockCommand(8));
  EXPECT_EQ(window.Control.FractalParameters.HorizontalResolution, 16);
  EXPECT_EQ(window.Control.FractalParameters.VerticalResolution, 8);
  EXPECT_TRUE(SameParameters(window.Control.WorkParameters, window.Control.FractalParameters));
  EXPECT_TRUE(Item(HorizontalBlockCommand(16))->isChecked());
  EXPECT_TRUE(Item(VerticalBlockCommand(8))->isChecked());
}

// Counts the paint events of the object it watches.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(int& count) : count_(count) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  int& count_;
};

TEST_F(MainWindowTest, ImageSizeCommandsMakeANewClearedImage) {
  const struct {
    int id, width, height;
  } sizes[] = {{2101, 320, 200}, {2103, 320, 240}, {2105, 320, 256},  {2107, 640, 400},
               {2111, 640, 512}, {2113, 800, 600}, {2115, 1024, 768}, {2109, 640, 480}};
  // The screen shows what the image holds: the old picture is gone at once.
  int paints = 0;
  PaintCounter counter(paints);
  window.View().installEventFilter(&counter);
  for (const auto& size : sizes) {
    window.Image->SetPixel(0, 0, 7);
    QApplication::processEvents();
    paints = 0;
    window.Command(size.id);
    QApplication::processEvents();
    EXPECT_GT(paints, 0) << size.id;
    EXPECT_EQ(window.ImageSizeCmd, size.id);
    EXPECT_EQ(window.Image->Width(), size.width);
    EXPECT_EQ(window.Image->Height(), size.height);
    EXPECT_EQ(window.Image->IndexAt(0, 0), 255);  // the same size discards the picture too
    int checked = 0;
    for (int id = 2101; id <= 2119; id += 2) checked += Item(id)->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(Item(size.id)->isChecked());
  }
  window.Command(kCmWindowImageSize);
  EXPECT_EQ(window.ImageSizeCmd, 2117);
  EXPECT_EQ(window.Image->Width(), window.ClientSize().width());
  EXPECT_EQ(window.Image->Height(), window.ClientSize().height());
  EXPECT_TRUE(questions.empty());
}

TEST_F(MainWindowTest, CustomSizeAppliesOnlyOnOk) {
  uint16_t seenWidth = 0, seenHeight = 0;
  bool ok = false;
  window.RunCustomSizeDialog = [&](uint16_t& width, uint16_t& height) {
    seenWidth = width;
    seenHeight = height;
    width = 123;
    height = 45;
    return ok;
  };
  window.Command(kCmCustomImageSize);
  EXPECT_EQ(seenWidth, 640);
  EXPECT_EQ(seenHeight, 480);
  EXPECT_EQ(window.ImageSizeCmd, 2109);
  EXPECT_EQ(window.Image->Width(), 640);
  ok = true;
  window.Command(kCmCustomImageSize);
  EXPECT_EQ(window.ImageSizeCmd, 2119);
  EXPECT_EQ(window.Image->Width(), 123);
  EXPECT_EQ(window.Image->Height(), 45);
}

TEST_F(MainWindowTest, ImageThatCannotBeMadeIsRefusedAndTheOldOneStays) {
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 0;  // the dialog never passes 0; the window must still not make such an image
    height = 10;
    return true;
  };
  window.Command(kCmCustomImageSize);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(window.ImageSizeCmd, 2109);
  EXPECT_EQ(window.Image->Width(), 640);
}

TEST_F(MainWindowTest, SizeChangeAsksOnlyWithWindowSizeSelectedAndIdle) {
  window.resize(650, 500);
  Settle();
  EXPECT_TRUE(questions.empty());

  window.Command(kCmWindowImageSize);
  answer = false;
  window.resize(600, 450);
  Settle();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QStringLiteral("EV_WM_SIZE|       You changed Window-size.\n"
                                         "Do you want to adjust Image-size, too ?"));
  const int widthBefore = window.Image->Width();
  EXPECT_NE(widthBefore, window.ClientSize().width());

  answer = true;
  window.resize(620, 470);
  Settle();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(window.ImageSizeCmd, 2117);
  EXPECT_EQ(window.Image->Width(), window.ClientSize().width());
  EXPECT_EQ(window.Image->Height(), window.ClientSize().height());

  // During a calculation nothing is asked, then or after it.
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  window.resize(640, 480);
  Settle();
  ASSERT_EQ(window.Control.Calculating, 1);
  window.Command(kCmCalculate);  // stop
  Settle();
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(MainWindowTest, CalculationDrawsThePictureOfTheHeadlessRenderer) {
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
  MakeQuick(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  for (uint16_t edgeTrace : {0, 1}) {
    window.Control.EdgeTrace = edgeTrace;
    Calculate(window);
    EXPECT_EQ(Pixels(*window.Image),
              HeadlessPixels(window.Control.FractalParameters, 320, 200, edgeTrace));
  }
}

// Whether a run has drawn into the image: a cleared one is 255 throughout.
bool SomethingDrawn(const IndexedImage& image) {
  const std::vector<uint8_t> pixels = Pixels(image);
  return std::any_of(pixels.begin(), pixels.end(), [](uint8_t n) { return n != 255; });
}

TEST_F(MainWindowTest, StopDuringARunKeepsWhatWasDrawn) {
  window.Command(FixedImageSizeCommand(320, 200));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  const std::vector<uint8_t> firstColumn =
      HeadlessColumn(window.Control.FractalParameters, 320, 200, 0);
  window.Command(kCmCalculate);
  EXPECT_EQ(Item(kCmCalculate)->text(), QStringLiteral("Stop calculation!"));
  EXPECT_TRUE(!Item(kCmCopyToClipboard)->isEnabled() &&
              !Item(FixedImageSizeCommand(640, 480))->isEnabled() &&
              Item(kCmEditPalette)->isEnabled() && Item(kCmInitValues)->isEnabled());
  // Stop once the first column is drawn.
  ASSERT_TRUE(WaitDuringTheRun(window, [&] {
    for (int row = 0; row < 200; ++row) {
      if (window.Image->IndexAt(0, row) != firstColumn[std::size_t(row)]) return false;
    }
    return true;
  }));
  window.Command(kCmCalculate);
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_EQ(Item(kCmCalculate)->text(), QStringLiteral("Calculate Fractal"));
  EXPECT_TRUE(Item(kCmCopyToClipboard)->isEnabled());
  const std::vector<uint8_t> stopped = Pixels(*window.Image);
  QTest::qWait(200);  // the calculation thread has had its time: nothing comes after the stop
  EXPECT_TRUE(Pixels(*window.Image) == stopped);
  EXPECT_GT(std::count(stopped.begin(), stopped.end(), uint8_t(255)), 0);  // before the end
}

// A restart (Init Values, Load Values) during a run clears the picture at once and leaves
// exactly the new parameters' picture: nothing of the interrupted run comes after it.
TEST_F(MainWindowTest, ARestartDuringARunLeavesTheNewPicture) {
  window.Command(FixedImageSizeCommand(320, 200));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return SomethingDrawn(*window.Image); }));
  MakeQuick(window.Control.FractalParameters);  // as a dialog would
  window.Control.FractalParameters.RotateY = 30.0f;
  window.Control.UpdateWorkParameters();
  window.RestartIfCalculating();
  EXPECT_EQ(window.Control.Calculating, 1);
  EXPECT_FALSE(SomethingDrawn(*window.Image));
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(window.Control.FractalParameters, 320, 200));
}

TEST_F(MainWindowTest, ClosingDuringARunEndsIt) {
  window.Command(FixedImageSizeCommand(320, 200));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return SomethingDrawn(*window.Image); }));
  window.close();
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, ClipboardGetsACopyOfTheImageAsBmpAndPng) {
  window.Command(FixedImageSizeCommand(320, 200));
  window.Image->SetPixel(5, 5, 17);
  window.Command(kCmCopyToClipboard);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
  const std::vector<uint8_t> expected = BmpFile(*window.Image);
  ASSERT_EQ(std::size_t(bmp.size()), expected.size());
  EXPECT_EQ(std::memcmp(bmp.data(), expected.data(), expected.size()), 0);
  EXPECT_FALSE(data->data(QStringLiteral("image/png")).isEmpty());
  window.Image->SetPixel(5, 5, 99);  // later drawing leaves the copy alone
  EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp")), bmp);
}

}  // namespace
}  // namespace vexalon
