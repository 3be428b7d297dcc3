// SPDX-License-Identifier: GPL-3.0-or-later
// The drafts of a turning drag: drawn off screen at one sample a pixel whatever the smoothing,
// swapped in whole, each complete before the next begins; after the release the full picture
// grows over the last draft, and ends exactly as without drafts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "image/smooth_colour.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"
#include "tests/desktop/quick_picture_fixture.h"
#include "view/view_turning.h"

namespace vexalon {
namespace {

constexpr int W = 320, H = 200;

class DraftsTest : public QuickPictureTest {
 protected:
  QImage Shown() { return window.View().ShownPicture(); }
  // The image's indices in its colours, as the view shows an indexed picture.
  QImage InColours(const std::vector<uint8_t>& pixels) {
    IndexedImage image(W, H);
    image.SetTable(window.Image->Table());
    for (int row = 0; row < H; ++row) {
      for (int column = 0; column < W; ++column) {
        image.SetPixel(column, row, pixels[std::size_t(row) * W + column]);
      }
    }
    return ToQImage(image, QRect(0, 0, W, H)).convertToFormat(QImage::Format_RGB32);
  }
  // Rays long enough that a draft takes a tenth of a second or more, and a full picture a few
  // times that.
  static void MakeUnhurried(ParameterRecord& record) {
    record.Step = 3000;
    record.FineStep = 300;
    record.MaxIterations = 40;
  }
  static ParameterRecord InBlocks(ParameterRecord record, int block) {
    record.HorizontalResolution = record.VerticalResolution = uint8_t(block);
    return record;
  }
};

// While a draft is calculated the screen keeps the last picture; the draft comes whole, drawn
// at one sample a pixel also with smoothing, and the next waits until it is there.
TEST_F(DraftsTest, ADraftComesWholeAndTheScreenIsNeverBlank) {
  for (const int smoothing : {1, 2}) {
    SCOPED_TRACE(smoothing);
    window.Command(SmoothingCommand(smoothing));
    window.Control.FractalParameters = start;
    window.Control.UpdateWorkParameters();
    Calculate(window);
    const QImage before = Shown();
    MakeUnhurried(window.Control.FractalParameters);
    const ParameterRecord slow = window.Control.FractalParameters;
    const int64_t drafts = window.DraftsShown();

    QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(&View(), {140, 100});
    ASSERT_EQ(window.Control.Calculating, 1);
    const int block = window.DraftBlockSize();
    // Moves while it is calculated neither restart it nor clear the screen.
    for (int n = 1; n <= 5; ++n) {
      QTest::mouseMove(&View(), {140 + 4 * n, 100});
      QTest::qWait(20);
      if (window.DraftsShown() != drafts) break;
      EXPECT_EQ(Shown(), before) << n;
      EXPECT_TRUE(SameParameters(window.Control.WorkParameters, TurnByDrag(slow, W, H, 40, 0)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.DraftsShown() > drafts; }, 120000));
    // The first draft whole, of the first move, at one sample a pixel in blocks.
    const std::vector<uint8_t> draft =
        HeadlessPixels(InBlocks(TurnByDrag(slow, W, H, 40, 0), block), W, H);
    EXPECT_EQ(Pixels(*window.Image), draft);
    EXPECT_EQ(Shown(), InColours(draft));
    EXPECT_TRUE(window.Status().Text().startsWith(QStringLiteral("Draft")))
        << window.Status().Text().toStdString();
    // Then the latest move's draft, once this one is on the screen.
    QTest::mouseMove(&View(), {160, 100});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return SameParameters(window.Control.WorkParameters, TurnByDrag(slow, W, H, 60, 0));
        },
        120000));
    QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {160, 100});
    window.Command(kCmCalculate);  // stop the full picture
    EXPECT_TRUE(WaitUntilIdle(window));
  }
}

// After the release the full picture grows over the last draft, with smoothing too; stopped,
// the screen shows what was drawn; finished, the full picture alone, exactly.
TEST_F(DraftsTest, TheFullPictureGrowsOverTheLastDraft) {
  for (const int smoothing : {1, 2}) {
    SCOPED_TRACE(smoothing);
    window.Command(SmoothingCommand(smoothing));
    window.Control.FractalParameters = start;
    window.Control.UpdateWorkParameters();
    QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(&View(), {180, 120});
    ASSERT_TRUE(WaitUntilIdle(window));
    const QImage draft = Shown();
    QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {180, 120});
    ASSERT_EQ(window.Control.Calculating, 1);
    EXPECT_TRUE(window.View().HasUnderlay());
    EXPECT_EQ(Shown(), draft);  // at once: not a blank picture
    const ParameterRecord turned = TurnByDrag(start, W, H, 80, 20);
    ASSERT_TRUE(WaitUntilIdle(window));
    EXPECT_FALSE(window.View().HasUnderlay());
    if (smoothing == 1) {
      EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(turned, W, H));
      EXPECT_EQ(Shown(), InColours(HeadlessPixels(turned, W, H)));
    } else {
      EXPECT_EQ(Shown(),
                ToQImage(*window.Smooth, QRect(0, 0, W, H)).convertToFormat(QImage::Format_RGB32));
      EXPECT_NE(Shown(), draft);
    }
  }

  // Stopped while it grows: no draft under what was not drawn.
  window.Command(SmoothingCommand(1));
  MakeUnhurried(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  QTest::mousePress(&View(), Qt::MiddleButton, Qt::NoModifier, {100, 100});
  QTest::mouseMove(&View(), {120, 100});
  ASSERT_TRUE(WaitUntilIdle(window));
  QTest::mouseRelease(&View(), Qt::MiddleButton, Qt::NoModifier, {120, 100});
  ASSERT_TRUE(window.View().HasUnderlay());
  window.Command(kCmCalculate);
  EXPECT_FALSE(window.View().HasUnderlay());
  EXPECT_EQ(Shown(), InColours(Pixels(*window.Image)));
}

// A larger picture starts with coarser drafts, as many samples as the last size's; a smaller
// one keeps its blocks until its drafts are learnt.
TEST(DraftSizeTest, ALargerPictureStartsWithCoarserDrafts) {
  VexalonWindow window;
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 1920;
    height = 1023;
    return true;
  };
  window.Command(FixedImageSizeCommand(640, 480));
  EXPECT_EQ(window.DraftBlockSize(), 2);
  window.Command(kCmCustomImageSize);
  EXPECT_EQ(window.DraftBlockSize(), 8);  // 2 x 2 of 640 x 480 would take 35 ms: 5 x 5, 36 ms
  window.Command(FixedImageSizeCommand(320, 200));
  EXPECT_EQ(window.DraftBlockSize(), 8);
}

}  // namespace
}  // namespace vexalon
