// SPDX-License-Identifier: GPL-3.0-or-later
// The light point moved by hand: a drag across the view's plane at the scale of the box's front
// face, notches in depth at a share of the box's depth; nothing else of the record moves.
#include <gtest/gtest.h>

#include <cstring>

#include "view/light_moves.h"

namespace vexalon {
namespace {

bool SameExceptLight(ParameterRecord a, const ParameterRecord& b) {
  a.LightX = b.LightX;
  a.LightY = b.LightY;
  a.LightZ = b.LightZ;
  return SameParameters(a, b);
}

TEST(LightMovesTest, ADragMovesTheLightAcrossTheViewAsFarAsItSpansOfTheBox) {
  ParameterRecord start = kDefaultParameters;
  start.RotateY = 40.0f;  // the light stays in the view's space, however the box is turned
  const struct {
    int Width, Height;
    double Dx, Dy;
    float X, Y;  // the light after the drag
  } drags[] = {
      {640, 480, 0, 0, -1.0f, 1.0f},
      // The whole width: the box's width to the right; half the height down: half its height.
      {640, 480, 640, 240, float(-1.0 + 2.66), float(1.0 - 1.0)},
      {320, 200, -80, -50, float(-1.0 - 2.66 * 80 / 320), float(1.0 + 2.0 * 50 / 200)},
      // An empty picture moves nothing.
      {0, 0, 10, 10, -1.0f, 1.0f},
  };
  for (const auto& drag : drags) {
    const ParameterRecord moved = MoveLightByDrag(start, drag.Width, drag.Height, drag.Dx, drag.Dy);
    const double width = double(start.MaxX) - start.MinX, height = double(start.MaxY) - start.MinY;
    if (drag.Width > 0) {
      EXPECT_EQ(moved.LightX, float(double(start.LightX) + width * drag.Dx / drag.Width));
      EXPECT_EQ(moved.LightY, float(double(start.LightY) - height * drag.Dy / drag.Height));
    }
    EXPECT_NEAR(moved.LightX, drag.X, 1e-6) << drag.Dx;
    EXPECT_NEAR(moved.LightY, drag.Y, 1e-6) << drag.Dy;
    EXPECT_EQ(moved.LightZ, start.LightZ);
    EXPECT_TRUE(SameExceptLight(moved, start));
  }
}

TEST(LightMovesTest, NotchesMoveTheLightInDepthByShareOfTheBox) {
  const ParameterRecord start = kDefaultParameters;  // the box 3.4 deep, the light at -3
  const double depth = double(start.MaxZ) - start.MinZ;
  const ParameterRecord away = MoveLightInDepth(start, kLightDepthNotch);
  EXPECT_EQ(away.LightZ, float(-3.0 + depth * 0.1));
  const ParameterRecord nearer = MoveLightInDepth(start, -kLightDepthFineNotch);
  EXPECT_EQ(nearer.LightZ, float(-3.0 - depth * 0.01));
  EXPECT_EQ(away.LightX, start.LightX);
  EXPECT_TRUE(SameExceptLight(away, start));
  // There and back is where it began.
  EXPECT_EQ(MoveLightInDepth(away, -kLightDepthNotch).LightZ, start.LightZ);
}

}  // namespace
}  // namespace vexalon
