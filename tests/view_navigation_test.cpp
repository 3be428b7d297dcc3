// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/view_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/parameter_record.h"
#include "engine/pixel_evaluator.h"
#include "engine/pixel_rays.h"
#include "engine/view_geometry.h"

namespace vexalon {
namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

ParameterRecord Defaults() {
  ParameterRecord record;
  SetDefaultParameters(record);
  return record;
}

// The expected singles were worked out apart from this program, in double with
// each result rounded once, from the default box on a 640 x 480 picture
// (pixel width 0.00415625, pixel height 1/240, both as singles).
TEST(ViewNavigationTest, UnrotatedZoomGivesTheExactSingles) {
  const struct {
    const char* Name;
    PictureRectangle Rectangle;
    float MinX, MaxX, MinY, MaxY;
  } cases[] = {
      {"drag",
       {100, 300, 50, 200},
       -0x1.d428f8p-1f,
       -0x1.547aeap-4f,
       0x1.55555ep-3f,
       0x1.955558p-1f},
      {"wheel in at (200, 100)", ZoomAroundPoint(640, 480, 200, 100, 2.0), -0x1.d428f8p-1f,
       0x1.a99998p-2f, -0x1.aaaaa6p-3f, 0x1.955558p-1f},
      {"wheel out at (200, 100)", ZoomAroundPoint(640, 480, 200, 100, 0.5), -0x1.14a3d8p+1f,
       0x1.9451ecp+1f, -0x1.4aaaacp+1f, 0x1.6aaaacp+0f},
      {"pan 30 right, 20 up", PanBy(640, 480, 30, -20), -0x1.746668p+0f, 0x1.348f5cp+0f,
       -0x1.155556p+0f, 0x1.d55558p-1f},
      {"fractions",
       {0.5, 320.25, 10.75, 250.5},
       -0x1.53f2b0p+0f,
       0x1.10604ep-10f,
       -0x1.66664cp-5f,
       0x1.e91114p-1f},
  };
  const ParameterRecord before = Defaults();
  for (const auto& c : cases) {
    const std::optional<ParameterRecord> after = ZoomToRectangle(before, 640, 480, c.Rectangle);
    ASSERT_TRUE(after) << c.Name;
    EXPECT_EQ(Bits(after->MinX), Bits(c.MinX)) << c.Name << ": " << after->MinX;
    EXPECT_EQ(Bits(after->MaxX), Bits(c.MaxX)) << c.Name << ": " << after->MaxX;
    EXPECT_EQ(Bits(after->MinY), Bits(c.MinY)) << c.Name << ": " << after->MinY;
    EXPECT_EQ(Bits(after->MaxY), Bits(c.MaxY)) << c.Name << ": " << after->MaxY;
    // Nothing else moves: not the depth, not the light, not the rest of the record.
    ParameterRecord rest = *after;
    rest.MinX = before.MinX, rest.MaxX = before.MaxX, rest.MinY = before.MinY,
    rest.MaxY = before.MaxY;
    EXPECT_TRUE(SameParameters(rest, before)) << c.Name;
  }
}

TEST(ViewNavigationTest, WheelAndPanRectangles) {
  const struct {
    const char* Name;
    PictureRectangle Got, Expected;
  } cases[] = {
      {"in", ZoomAroundPoint(640, 480, 200, 100, 2.0), {100, 420, 50, 290}},
      {"out", ZoomAroundPoint(640, 480, 200, 100, 0.5), {-200, 1080, -100, 860}},
      {"two notches in", ZoomAroundPoint(640, 480, 0, 480, 4.0), {0, 160, 360, 480}},
      {"in at a fraction", ZoomAroundPoint(640, 480, 0.5, 1.5, 2.0), {0.25, 320.25, 0.75, 240.75}},
      {"pan", PanBy(640, 480, 30, -20), {-30, 610, 20, 500}},
      {"no pan", PanBy(320, 200, 0, 0), {0, 320, 0, 200}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Got.Left, c.Expected.Left) << c.Name;
    EXPECT_EQ(c.Got.Right, c.Expected.Right) << c.Name;
    EXPECT_EQ(c.Got.Top, c.Expected.Top) << c.Name;
    EXPECT_EQ(c.Got.Bottom, c.Expected.Bottom) << c.Name;
  }
}

TEST(ViewNavigationTest, BoxesEmptyOrInfiniteInSinglesAreRefused) {
  ParameterRecord tiny = Defaults();
  tiny.MinX = 1.0f;
  tiny.MaxX = std::nextafter(1.0f, 2.0f);  // one unit in the last place wide
  ParameterRecord huge = Defaults();
  huge.MinX = -3e38f;
  huge.MaxX = 3e38f;
  const struct {
    const char* Name;
    ParameterRecord Record;
    PictureRectangle Rectangle;
  } cases[] = {
      {"in past float precision", tiny, ZoomAroundPoint(640, 480, 0, 240, 4.0)},
      {"out beyond the largest single", huge, ZoomAroundPoint(640, 480, 320, 240, 0.5)},
      {"no width", Defaults(), {10, 10, 20, 40}},
      {"no height", Defaults(), {10, 30, 40, 40}},
      {"turned over", Defaults(), {30, 10, 20, 40}},
      {"not a number", Defaults(), {std::numeric_limits<double>::quiet_NaN(), 10, 20, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ZoomToRectangle(c.Record, 640, 480, c.Rectangle)) << c.Name;
  }
  // One pixel of the tiny box is still far from the limit in y.
  EXPECT_TRUE(ZoomToRectangle(tiny, 640, 480, {0, 640, 100, 101}));
}

// Where the old view's ray through the point (X, Y) of its picture (columns
// from the left, rows from the bottom, fractions allowed) starts, in double.
Vec3 OldRayStart(const ViewGeometry& g, double X, double Y) {
  return {float(double(g.Origin.x) + X * g.PixelStep.x + Y * g.RowStep.x),
          float(double(g.Origin.y) + X * g.PixelStep.y + Y * g.RowStep.y),
          float(double(g.Origin.z) + X * g.PixelStep.z + Y * g.RowStep.z)};
}

// The distance of two points in units in the last place of the largest
// coordinate of the box's centre and the points.
double UlpDistance(Vec3 a, Vec3 b, Vec3 centre) {
  const float scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(centre.x),
                                std::fabs(centre.y), std::fabs(centre.z)});
  const double ulp = double(std::nextafter(scale, 2 * scale + 1)) - double(scale);
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) / ulp;
}

TEST(ViewNavigationTest, RotatedViewsKeepEveryRayWhereTheRectangleHadIt) {
  const struct {
    const char* Name;
    float RotateX, RotateY, RotateZ;
  } rotations[] = {
      {"about x", 35, 0, 0},
      {"about y", 0, -50, 0},
      {"about z", 0, 0, 70},
      {"about all three", 25, 40, -65},
  };
  const int W = 320, H = 240;
  const PictureRectangle rectangles[] = {
      {40, 200, 30, 150},                   // a drag
      ZoomAroundPoint(W, H, 250, 60, 2.0),  // the wheel in
      ZoomAroundPoint(W, H, 250, 60, 0.5),  // and out
      PanBy(W, H, -45, 33),                 // a pan
      {100.5, 101.5, 80.25, 81.0},          // deep in
  };
  const int columns[] = {0, 1, 117, W - 1};
  const int rows[] = {0, 1, 93, H - 1};
  for (const auto& rotation : rotations) {
    ParameterRecord before = Defaults();
    before.RotateX = rotation.RotateX;
    before.RotateY = rotation.RotateY;
    before.RotateZ = rotation.RotateZ;
    const ViewGeometry old = ComputeViewGeometry(before, W, H);
    for (const PictureRectangle& r : rectangles) {
      const std::optional<ParameterRecord> after = ZoomToRectangle(before, W, H, r);
      ASSERT_TRUE(after) << rotation.Name;
      const EvaluationContext view = MakeEvaluationContext(*after, *after, W, H);
      double worst = 0, worstLight = 0;
      for (int x : columns) {
        for (int y : rows) {
          // The same point of the rectangle, bottom-up rows.
          const double X = r.Left + x * (r.Right - r.Left) / W;
          const double Y = (H - r.Bottom) + y * (r.Bottom - r.Top) / H;
          const PixelRays rays = RaysOfPixel(view, x, y);
          worst = std::max(worst, UlpDistance(rays.Start[2], OldRayStart(old, X, Y), old.Centre));
          // The light falls as before: the surface point keeps its place relative to it.
          const Vec3 light = {float(double(rays.X) - after->LightX),
                              float(double(rays.Y) - after->LightY), after->MinZ - after->LightZ};
          const Vec3 oldLight = {float(double(before.MinX) + old.PixelWidth * X - before.LightX),
                                 float(double(before.MinY) + old.PixelHeight * Y - before.LightY),
                                 before.MinZ - before.LightZ};
          worstLight = std::max(worstLight, UlpDistance(light, oldLight, old.Centre));
        }
      }
      EXPECT_LE(worst, 4.0) << rotation.Name << ", rectangle from column " << r.Left;
      EXPECT_LE(worstLight, 4.0) << rotation.Name << ", rectangle from column " << r.Left;
    }
  }
}

}  // namespace
}  // namespace vexalon
