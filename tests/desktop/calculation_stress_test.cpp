// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over between the window and its calculation thread under a storm of commands:
// starts, stops, restarts, undo, colour changes, image sizes, smoothing, window resizes and
// closing during a run, in random order and with random gaps in the event handling. Nothing
// may crash or hang (the sanitizer builds run it too), no restart may be lost, and the
// picture of the last restart must be exact.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <random>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "image/palette_file.h"
#include "jobs/headless_host.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

// The gradient with a band of shades in the background's colour, so that the edge trace's
// read-back matters.
ColorTable Aliased() {
  ColorTable table = GradientTable(ColorSettings);
  for (int n = 100; n < 160; ++n) table[std::size_t(n)] = table[0];
  return table;
}

// What vexalon-render draws for the window's settings on a picture of this size and table.
std::vector<uint8_t> Reference(const CalculationSettings& settings, int width, int height,
                               const ColorTable& table) {
  IndexedImage image(width, height);
  image.SetTable(table);
  HeadlessHost host(image);
  CalculationControl control(host);
  static_cast<CalculationSettings&>(control) = settings;
  control.Start();
  return Pixels(image);
}

class CalculationStressTest : public ::testing::Test {
 protected:
  CalculationStressTest() : random_(20240611) {
    palettes_ = {dir_.filePath(QStringLiteral("distinct.map")),
                 dir_.filePath(QStringLiteral("aliased.map"))};
    ColorTable distinct = GradientTable(ColorSettings);  // every entry a colour of its own
    for (int n = 0; n < 256; ++n) distinct[std::size_t(n)].Blue = uint8_t(n);
    EXPECT_TRUE(SavePaletteFile(SystemPath(palettes_[0]), distinct));
    EXPECT_TRUE(SavePaletteFile(SystemPath(palettes_[1]), Aliased()));
  }

  int Below(int n) { return int(random_() % unsigned(n)); }

  std::unique_ptr<VexalonWindow> NewWindow() {
    auto window = std::make_unique<VexalonWindow>();
    window->ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    window->AskYesNo = [](const QString&, const QString&) { return false; };
    window->resize(700, 560);
    window->show();
    window->Command(FixedImageSizeCommand(320, 200));
    MakeQuick(window->Control.FractalParameters);
    window->Control.UpdateWorkParameters();
    return window;
  }

  // The parameters change as a dialog or a file would change them, and a running
  // calculation starts over.
  void ChangeAndRestart(VexalonWindow& window) {
    ParameterRecord& p = window.Control.FractalParameters;
    p.RotateY = float(Below(360));
    p.RotateX = float(Below(90) - 45);
    window.Control.UpdateWorkParameters();
    window.RestartIfCalculating();
  }

  // One command of the storm, as the menu would allow it now.
  void OneStep(VexalonWindow& window) {
    const bool idle = !window.Control.Calculating;
    switch (Below(12)) {
      case 0:
      case 1:
        ++(idle ? starts_ : stops_);
        window.Command(kCmCalculate);
        break;
      case 2:
      case 3:
        restartsDuringARun_ += !idle;
        ChangeAndRestart(window);
        break;
      case 4:
        QTest::keyClick(&window, Below(2) ? Qt::Key_Right : Qt::Key_Up);  // a turn: a step
        break;
      case 5:
        window.Command(Below(2) ? kCmUndo : kCmRedo);
        break;
      case 6:
        coloursDuringARun_ += !idle;
        window.LoadPaletteFrom(palettes_[std::size_t(Below(2))]);
        break;
      case 7:
        if (idle) window.Command(kCmEdgeTrace);
        if (idle) window.Command(MinSubdivisionCommand(1 + Below(5)));
        break;
      case 8:
        if (idle) window.Command(FixedImageSizeCommand(320, Below(2) ? 240 : 200));
        break;
      case 9:
        if (idle) window.Command(Below(3) ? kCmSmoothingOff : SmoothingCommand(2));
        break;
      case 10:
        window.resize(600 + Below(200), 450 + Below(150));
        break;
      default:
        QTest::qWait(Below(12));  // the calculation thread gets its turn
        break;
    }
    if (Below(3) == 0) QApplication::processEvents();
  }

  // The last word is a burst of restarts during a run: the picture at the end is the last
  // one's, drawn whole, in the colours in force.
  void ExpectTheLastRestartsPicture(VexalonWindow& window) {
    if (!window.Control.Calculating) window.Command(kCmCalculate);
    for (int n = 0, count = 1 + Below(6); n < count; ++n) {
      ChangeAndRestart(window);
      // A run that ended meanwhile (a quick one, a busy machine) was not there to start over.
      if (!window.Control.Calculating) window.Command(kCmCalculate);
      if (Below(2)) QTest::qWait(Below(5));
    }
    ASSERT_TRUE(WaitUntilIdle(window));
    const IndexedImage& drawn = window.Smooth ? window.Smooth->SampleImage() : *window.Image;
    EXPECT_TRUE(Pixels(drawn) ==
                Reference(window.Control, drawn.Width(), drawn.Height(), drawn.Table()))
        << "edge trace " << window.Control.EdgeTrace << ", smoothing " << window.Smoothing;
    EXPECT_TRUE(window.Status().Text().contains(QStringLiteral(" in ")))
        << window.Status().Text().toStdString();
  }

  // What the storm did, so that the test shows it did what it says.
  int starts_ = 0, stops_ = 0, restartsDuringARun_ = 0, coloursDuringARun_ = 0;
  std::mt19937 random_;
  QTemporaryDir dir_;
  std::vector<QString> palettes_;
};

TEST_F(CalculationStressTest, CommandsInQuickSuccessionNeverLoseARestart) {
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<VexalonWindow> window = NewWindow();
    for (int step = 0; step < 60; ++step) OneStep(*window);
    ExpectTheLastRestartsPicture(*window);
    // Every other round ends by closing the window during a run: the run ends, and the
    // window goes at once.
    if (round % 2 == 0) {
      window->Command(kCmCalculate);
      if (Below(2)) QTest::qWait(Below(10));
      window->close();
      EXPECT_EQ(window->Control.Calculating, 0);
    }
    window.reset();
  }
  RecordProperty("starts", starts_);
  RecordProperty("stops", stops_);
  RecordProperty("restarts_during_a_run", restartsDuringARun_);
  RecordProperty("colour_changes_during_a_run", coloursDuringARun_);
  EXPECT_GT(stops_, 0);
  EXPECT_GT(restartsDuringARun_, 0);
  EXPECT_GT(coloursDuringARun_, 0);
}

}  // namespace
}  // namespace vexalon
