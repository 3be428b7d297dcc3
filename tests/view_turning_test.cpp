// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/view_turning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/parameter_record.h"

namespace vexalon {
namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

ParameterRecord WithAngles(float x, float y, float z) {
  ParameterRecord record;
  SetDefaultParameters(record);
  record.RotateX = x;
  record.RotateY = y;
  record.RotateZ = z;
  return record;
}

// One turn: a drag over a width x height picture, or (width 0) an arrow key's
// turn of (aboutY, aboutX) degrees.
struct Turn {
  int Width, Height;
  double Dx, Dy;
};
constexpr Turn kRight{0, 0, kArrowTurnDegrees, 0}, kLeft{0, 0, -kArrowTurnDegrees, 0},
    kDown{0, 0, 0, kArrowTurnDegrees}, kUp{0, 0, 0, -kArrowTurnDegrees};

ParameterRecord Apply(ParameterRecord record, const Turn& turn) {
  if (turn.Width == 0) return TurnBy(record, turn.Dx, turn.Dy);
  return TurnByDrag(record, turn.Width, turn.Height, turn.Dx, turn.Dy);
}

// The expected singles come from tests/reference/turning.py (its --hex output
// for the steps in each case's comment), which works the matrices out apart
// from this program.
TEST(ViewTurningTest, TurnsGiveTheAnglesOfTheMatrixProduct) {
  const struct {
    const char* Name;  // and the reference's steps
    float StartX, StartY, StartZ;
    std::vector<Turn> Turns;
    float X, Y, Z;
  } cases[] = {
      {"drag:640:480:160:0 (a quarter width right: 45 degrees)",
       0,
       0,
       0,
       {{640, 480, 160, 0}},
       0x0p+0f,
       0x1.68p+5f,
       0x0p+0f},
      {"drag:640:480:0:120 (a quarter height down)",
       0,
       0,
       0,
       {{640, 480, 0, 120}},
       0x1.68p+5f,
       0x0p+0f,
       0x0p+0f},
      {"drag:640:480:-160:0", 0, 0, 0, {{640, 480, -160, 0}}, 0x0p+0f, -0x1.68p+5f, 0x0p+0f},
      {"set:30:45:60 drag:640:480:37:-81",
       30,
       45,
       60,
       {{640, 480, 37, -81}},
       0x1.93e03ap+2f,
       0x1.adb906p+5f,
       0x1.131ccap+6f},
      {"set:10:20:30 right down left up (arrow keys)",
       10,
       20,
       30,
       {kRight, kDown, kLeft, kUp},
       0x1.034678p+3f,
       0x1.51a7d6p+4f,
       0x1.a0943p+4f},
      {"drag:640:480:320:0 (RotateY 90: RotateX 0)",
       0,
       0,
       0,
       {{640, 480, 320, 0}},
       0x0p+0f,
       0x1.68p+6f,
       0x0p+0f},
      {"drag:640:480:320:0 drag:640:480:0:80 (a turn about x at RotateY 90 is one about z)",
       0,
       0,
       0,
       {{640, 480, 320, 0}, {640, 480, 0, 80}},
       0x0p+0f,
       0x1.68p+6f,
       -0x1.ep+4f},
      {"set:170:0:0 drag:640:480:0:40 (past 180: -175)",
       170,
       0,
       0,
       {{640, 480, 0, 40}},
       -0x1.5ep+7f,
       0x0p+0f,
       0x0p+0f},
      {"set:0:89.9999:0 drag:320:200:3:1 (near RotateY 90)",
       0,
       89.9999f,
       0,
       {{320, 200, 3, 1}},
       -0x1.663334p+7f,
       0x1.61401ap+6f,
       0x1.68p+7f},
      {"set:-120.5:-33.25:179.75 drag:1024:768:-500:700",
       -120.5f,
       -33.25f,
       179.75f,
       {{1024, 768, -500, 700}},
       0x1.2045ecp+5f,
       0x1.7d3bfp+4f,
       -0x1.b7ef72p+6f},
      {"set:0:0:180 drag:640:480:0:0 (nothing moves)",
       0,
       0,
       180,
       {{640, 480, 0, 0}},
       0x0p+0f,
       0x0p+0f,
       0x1.68p+7f},
      {"drag:640:480:640:0 (a whole width: half a turn)",
       0,
       0,
       0,
       {{640, 480, 640, 0}},
       0x1.68p+7f,
       0x1.f99b7p-48f,
       0x1.68p+7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ParameterRecord start = WithAngles(c.StartX, c.StartY, c.StartZ);
    ParameterRecord turned = start;
    for (const Turn& turn : c.Turns) turned = Apply(turned, turn);
    EXPECT_EQ(Bits(turned.RotateX), Bits(c.X)) << turned.RotateX << " vs " << c.X;
    EXPECT_EQ(Bits(turned.RotateY), Bits(c.Y)) << turned.RotateY << " vs " << c.Y;
    EXPECT_EQ(Bits(turned.RotateZ), Bits(c.Z)) << turned.RotateZ << " vs " << c.Z;
    // Only the angles turn: the box, the light and everything else stay.
    ParameterRecord others = turned;
    others.RotateX = start.RotateX;
    others.RotateY = start.RotateY;
    others.RotateZ = start.RotateZ;
    EXPECT_TRUE(SameParameters(others, start));
  }
}

TEST(ViewTurningTest, AnglesStayInRangeAndGiveBackTheirMatrix) {
  // A grid over every angle, -180 and 180 included, and the poles of RotateY.
  for (float x = -180; x <= 180; x += 22.5f) {
    for (float y = -90; y <= 90; y += 15) {
      for (float z = -180; z <= 180; z += 30) {
        const Rotation3 m = RotationOfRecord(WithAngles(x, y, z));
        const RotationAngles a = AnglesOfRotation(m);
        SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
        EXPECT_GT(a.X, -180.0);
        EXPECT_LE(a.X, 180.0);
        EXPECT_GE(a.Y, -90.0);
        EXPECT_LE(a.Y, 90.0);
        EXPECT_GT(a.Z, -180.0);
        EXPECT_LE(a.Z, 180.0);
        if (std::abs(y) == 90) {
          EXPECT_EQ(a.X, 0.0);
        }
        ParameterRecord back = WithAngles(0, 0, 0);
        back.RotateX = float(a.X), back.RotateY = float(a.Y), back.RotateZ = float(a.Z);
        const Rotation3 again = RotationOfRecord(back);
        for (int r = 0; r < 3; ++r) {
          for (int col = 0; col < 3; ++col) EXPECT_NEAR(again.Rows[r][col], m.Rows[r][col], 1e-6);
        }
      }
    }
  }
}

TEST(ViewTurningTest, FourthDimensionMovesByRoundedNotches) {
  // The expected singles from tests/reference/turning.py, as in the comments.
  const struct {
    const char* Name;
    float Start;
    double Step;
    int Notches;
    float Expected;
  } cases[] = {
      {"set:0:0:0:0 wheel:3", 0.0f, kFourthDimensionNotch, 3, 0x1.333334p-3f},
      {"set:0:0:0:-0.3 fine:-7", -0.3f, -kFourthDimensionFineNotch, 7, -0x1.570a3cp-2f},
      {"set:0:0:0:0.1 wheel:-1", 0.1f, -kFourthDimensionNotch, 1, 0x1.99999ap-5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ParameterRecord record = WithAngles(0, 0, 0);
    record.FourthDimension = c.Start;
    const ParameterRecord start = record;
    for (int n = 0; n < c.Notches; ++n) record = ShiftFourthDimension(record, c.Step);
    EXPECT_EQ(Bits(record.FourthDimension), Bits(c.Expected));
    record.FourthDimension = start.FourthDimension;
    EXPECT_TRUE(SameParameters(record, start));
  }
}

}  // namespace
}  // namespace vexalon
