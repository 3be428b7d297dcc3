// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/calculation_thread.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop/run_picture.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

constexpr int kLimitMs = 120000;

std::string Describe(const std::vector<PictureArea>& areas) {
  std::string text;
  for (const PictureArea& a : areas) {
    text += std::to_string(a.Left) + "," + std::to_string(a.Top) + " " + std::to_string(a.Width) +
            "x" + std::to_string(a.Height) + ";";
  }
  return text;
}

// What the window gets of a run: the areas of the tiles drawn since the last take, each tile
// row's neighbours in one area, with their indices; a tile counts once however often drawn.
TEST(RunPictureTest, HandsOnTheTilesDrawnSinceTheLastTake) {
  RunPicture picture;
  picture.Prepare(70, 40, {});  // tiles of 32: three columns (the last 6 wide), two rows
  picture.Clear();
  EXPECT_FALSE(picture.HasNews());
  picture.SetPixel(3, 3, 1);
  picture.SetPixel(40, 5, 2);
  picture.SetPixel(41, 5, 3);  // the same tile
  picture.SetPixel(69, 39, 4);
  picture.SetPixel(70, 0, 5);  // outside: nothing
  picture.FillBlock(-5, 33, 2, 99, 6);
  EXPECT_TRUE(picture.HasNews());
  DrawnPixels drawn;
  picture.TakeDrawn(drawn);
  EXPECT_EQ(Describe(drawn.Areas), "0,0 64x32;0,32 32x8;64,32 6x8;");
  EXPECT_EQ(drawn.Drawn, 4 + 2 * 7);
  ASSERT_EQ(drawn.Indices.size(), 64u * 32 + 32 * 8 + 6 * 8);
  // The areas put into a picture of their own give the picture drawn.
  IndexedImage copy(70, 40);
  std::size_t offset = 0;
  for (const PictureArea& a : drawn.Areas) {
    copy.CopyBlock(a.Left, a.Top, a.Width, a.Height, drawn.Indices.data() + offset);
    offset += std::size_t(a.Width) * std::size_t(a.Height);
  }
  EXPECT_EQ(Pixels(copy), Pixels(picture.Image()));

  EXPECT_FALSE(picture.HasNews());
  picture.SetPixel(69, 0, 7);
  picture.TakeDrawn(drawn);
  EXPECT_EQ(Describe(drawn.Areas), "64,0 6x32;");
  EXPECT_EQ(drawn.Drawn, 4 + 2 * 7 + 1);  // counted from the run's start

  picture.SetPixel(1, 1, 8);
  picture.Clear();  // a new run: what was drawn before it is not handed on
  EXPECT_FALSE(picture.HasNews());
  picture.TakeDrawn(drawn);
  EXPECT_TRUE(drawn.Areas.empty());
  EXPECT_EQ(drawn.Drawn, 0);
}

// The edge trace reads the run's picture back in the colours last given to it.
TEST(RunPictureTest, ReadsBackInTheColoursLastGiven) {
  ColorTable table{};
  for (int n = 0; n < 256; ++n) table[std::size_t(n)] = {uint8_t(n), 0, 0};
  RunPicture picture;
  picture.Prepare(4, 4, table);
  picture.Clear();
  picture.SetPixel(1, 1, 9);
  EXPECT_EQ(picture.ReadBack(1, 1), 9);
  table[9] = table[0];
  picture.SetTable(table);
  EXPECT_EQ(picture.ReadBack(1, 1), 0);
  EXPECT_EQ(picture.ReadBackOf(9), 0);
  picture.Prepare(4, 4, table);  // the same size keeps the pixels
  EXPECT_EQ(picture.Image().IndexAt(1, 1), 9);
}

// What the window sees of the thread's runs: the pixels of the current run put into a
// picture, and how the runs ended.
class Receiver {
 public:
  explicit Receiver(CalculationThread& thread) : thread_(thread) {
    QObject::connect(&thread, &CalculationThread::PixelsDrawn, [this](const DrawnPixels& p) {
      if (p.Run == endedRun_) ++afterTheEnd;
      runs.push_back(p.Run);
      if (!picture || p.Run != pictureRun_) return;
      std::size_t offset = 0;
      for (const PictureArea& a : p.Areas) {
        picture->CopyBlock(a.Left, a.Top, a.Width, a.Height, p.Indices.data() + offset);
        offset += std::size_t(a.Width) * std::size_t(a.Height);
      }
      drawn = p.Drawn;
    });
    // Only the current run's end comes: the run started last.
    QObject::connect(&thread, &CalculationThread::RunEnded, [this](RunEnd end) {
      ends.push_back(end);
      endedRun_ = pictureRun_;
    });
  }

  // Starts the request on a cleared picture of its size, as the window does.
  uint64_t Start(const CalculationRequest& request) {
    picture = std::make_unique<IndexedImage>(request.Width, request.Height);
    pictureRun_ = thread_.Start(request);
    return pictureRun_;
  }
  bool WaitForTheEnd() {
    return QTest::qWaitFor([this] { return thread_.CurrentRun() == 0; }, kLimitMs);
  }

  std::unique_ptr<IndexedImage> picture;
  std::vector<uint64_t> runs;  // the run of every delivery of pixels
  std::vector<RunEnd> ends;
  int64_t drawn = 0;
  int afterTheEnd = 0;  // deliveries of a run's pixels after its end

 private:
  CalculationThread& thread_;
  uint64_t pictureRun_ = 0, endedRun_ = 0;
};

CalculationRequest Request(int width, int height, uint16_t edgeTrace = 0,
                           uint16_t minSubdivision = 1) {
  CalculationRequest request;
  MakeQuick(request.Settings.FractalParameters);
  request.Settings.UpdateWorkParameters();
  request.Settings.EdgeTrace = edgeTrace;
  request.Settings.MinSubdivision = minSubdivision;
  request.Width = width;
  request.Height = height;
  request.Table = GradientTable(ColorSettings);
  return request;
}

// The pixels of a run, handed over from the calculation thread in pieces, make exactly the
// picture vexalon-render draws, with every renderer and on one thread or several.
class CalculationThreadTest : public ::testing::TestWithParam<int> {};

TEST_P(CalculationThreadTest, TheDeliveredPixelsMakeTheHeadlessPicture) {
  CalculationThread thread(GetParam());
  Receiver receiver(thread);
  const struct {
    uint16_t EdgeTrace, MinSubdivision;
    uint8_t Horizontal, Vertical, Draft;
  } cases[] = {{0, 1, 1, 1, 0}, {0, 1, 3, 2, 0}, {1, 1, 1, 1, 0},
               {1, 4, 1, 1, 0}, {0, 1, 1, 1, 3}, {1, 1, 2, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "edge trace " << c.EdgeTrace << "/" << c.MinSubdivision << ", blocks "
                 << int(c.Horizontal) << " x " << int(c.Vertical) << ", draft " << int(c.Draft));
    CalculationRequest request = Request(173, 101, c.EdgeTrace, c.MinSubdivision);
    ParameterRecord& p = request.Settings.FractalParameters;
    p.RotateY = 25.0f;
    p.HorizontalResolution = c.Horizontal;
    p.VerticalResolution = c.Vertical;
    request.Settings.UpdateWorkParameters();
    request.Settings.DraftBlockSize = c.Draft;
    receiver.ends.clear();
    receiver.Start(request);
    ASSERT_TRUE(receiver.WaitForTheEnd());
    ASSERT_EQ(receiver.ends, std::vector<RunEnd>{RunEnd::Finished});
    ParameterRecord drawn = p;  // a draft's blocks are at least its block size
    drawn.HorizontalResolution = std::max(drawn.HorizontalResolution, c.Draft);
    drawn.VerticalResolution = std::max(drawn.VerticalResolution, c.Draft);
    EXPECT_TRUE(Pixels(*receiver.picture) == HeadlessPixels(c.Draft ? drawn : p, 173, 101,
                                                            c.Draft ? 0 : c.EdgeTrace,
                                                            c.MinSubdivision));
    if (!c.EdgeTrace && !c.Draft && c.Horizontal == 1) {
      EXPECT_EQ(receiver.drawn, 173 * 101);  // the count of the last delivery is the run's
    }
  }
  EXPECT_EQ(receiver.afterTheEnd, 0);
}

// After Stop nothing more of the run comes, not even its end; the thread is ready for the
// next run at once.
TEST_P(CalculationThreadTest, AStoppedRunDeliversNothingMore) {
  CalculationThread thread(GetParam());
  Receiver receiver(thread);
  CalculationRequest slow = Request(160, 100);
  MakeSlow(slow.Settings.FractalParameters);
  slow.Settings.UpdateWorkParameters();
  receiver.Start(slow);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.runs.empty(); }, kLimitMs));
  thread.Stop();
  EXPECT_EQ(thread.CurrentRun(), 0u);
  const std::size_t deliveries = receiver.runs.size();
  QTest::qWait(100);
  EXPECT_EQ(receiver.runs.size(), deliveries);
  EXPECT_TRUE(receiver.ends.empty());

  const CalculationRequest quick = Request(64, 40);
  receiver.Start(quick);
  ASSERT_TRUE(receiver.WaitForTheEnd());
  EXPECT_EQ(receiver.ends, std::vector<RunEnd>{RunEnd::Finished});
  EXPECT_TRUE(Pixels(*receiver.picture) ==
              HeadlessPixels(quick.Settings.FractalParameters, 64, 40));
}

// Runs asked for faster than they end each replace the one before, whenever they come: the
// last one ends once (any before it only if it ended before it was replaced), and its picture
// is whole and exact. None is lost; the runs come in the order asked for.
TEST_P(CalculationThreadTest, RunsAskedForInQuickSuccessionLeaveTheLastPicture) {
  CalculationThread thread(GetParam());
  Receiver receiver(thread);
  CalculationRequest request = Request(120, 90, 1, 2);
  uint64_t last = 0;
  for (int n = 0; n < 40; ++n) {
    request.Settings.FractalParameters.RotateX = float(n * 9);
    request.Settings.UpdateWorkParameters();
    request.Settings.EdgeTrace = uint16_t(n % 2);
    last = receiver.Start(request);
    QTest::qWait(n % 4);  // from none to a few milliseconds for the replaced run
  }
  ASSERT_TRUE(receiver.WaitForTheEnd());
  ASSERT_FALSE(receiver.ends.empty());
  EXPECT_EQ(receiver.ends.back(), RunEnd::Finished);
  EXPECT_TRUE(std::all_of(receiver.ends.begin(), receiver.ends.end(),
                          [](RunEnd end) { return end == RunEnd::Finished; }));
  EXPECT_EQ(receiver.afterTheEnd, 0);
  EXPECT_EQ(receiver.runs.back(), last);
  EXPECT_TRUE(std::is_sorted(receiver.runs.begin(), receiver.runs.end()));
  EXPECT_TRUE(Pixels(*receiver.picture) ==
              HeadlessPixels(request.Settings.FractalParameters, 120, 90, 1, 2));
}

// A picture asked for whole comes in one delivery, complete, at the end of its run: a draft
// can be drawn off screen and swapped in.
TEST_P(CalculationThreadTest, APictureAskedForWholeComesInOnePiece) {
  CalculationThread thread(GetParam());
  Receiver receiver(thread);
  for (const uint16_t edgeTrace : {0, 1}) {
    CalculationRequest request = Request(240, 150, edgeTrace);
    request.WholeAtTheEnd = true;
    receiver.runs.clear();
    receiver.Start(request);
    ASSERT_TRUE(receiver.WaitForTheEnd());
    EXPECT_EQ(receiver.runs.size(), 1u);
    EXPECT_TRUE(Pixels(*receiver.picture) ==
                HeadlessPixels(request.Settings.FractalParameters, 240, 150, edgeTrace));
  }
}

INSTANTIATE_TEST_SUITE_P(OneAndSeveralThreads, CalculationThreadTest, ::testing::Values(1, 3));

}  // namespace
}  // namespace vexalon
