// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "view/keyframe_animation.h"

namespace vexalon {
namespace {

ParameterRecord Defaults() {
  ParameterRecord record;
  SetDefaultParameters(record);
  return record;
}

// Keys that differ from one another in the fields a test looks at.
std::vector<ParameterRecord> KeysOf(std::vector<float> fourth, std::vector<int> iterations = {}) {
  std::vector<ParameterRecord> keys;
  for (std::size_t n = 0; n < fourth.size(); ++n) {
    ParameterRecord key = Defaults();
    key.FourthDimension = fourth[n];
    if (n < iterations.size()) key.MaxIterations = static_cast<uint16_t>(iterations[n]);
    keys.push_back(key);
  }
  return keys;
}

TEST(KeyframeAnimation, FirstAndLastFramesAreTheEndKeys) {
  ParameterRecord first = Defaults();
  ParameterRecord last = Defaults();
  last.MinX = -0.5f;
  last.RotateY = 90.0f;
  last.i = 0.3f;
  last.MaxIterations = 40;
  last.Step = 77;
  last.HorizontalResolution = 3;
  for (FrameCurve curve : {FrameCurve::Linear, FrameCurve::CatmullRom}) {
    for (int64_t frames : {2, 3, 7, 100}) {
      EXPECT_TRUE(SameParameters(FrameParameters({first, last}, 0, frames, curve), first));
      EXPECT_TRUE(SameParameters(FrameParameters({first, last}, frames - 1, frames, curve), last));
    }
  }
}

TEST(KeyframeAnimation, OneFrameIsTheFirstKey) {
  const std::vector<ParameterRecord> keys = KeysOf({0.25f, 0.5f, 1.0f});
  const FramePosition at = LocateFrame(0, 1, 3);
  EXPECT_EQ(at.Segment, 0);
  EXPECT_EQ(at.T, 0.0);
  EXPECT_TRUE(SameParameters(FrameParameters(keys, 0, 1, FrameCurve::Linear), keys[0]));
}

// Keys whose values lie far apart in scale: p_s + (p_s+1 - p_s) * 1 rounds to another single
// than the last key's (1e-10 plus about 7e-18), yet the last frame is the last key.
TEST(KeyframeAnimation, LastFrameIsTheLastKeyEvenWhereTheDifferenceRounds) {
  const std::vector<ParameterRecord> keys = KeysOf({1.0f, 1e-10f});
  EXPECT_EQ(FrameParameters(keys, 4, 5, FrameCurve::Linear).FourthDimension, 1e-10f);
  EXPECT_EQ(FrameParameters(keys, 4, 5, FrameCurve::CatmullRom).FourthDimension, 1e-10f);
}

// A parameter file's value too large for a single reads as infinity.
TEST(KeyframeAnimation, FramesOnKeysKeepInfiniteValues) {
  const float infinity = std::numeric_limits<float>::infinity();
  const std::vector<ParameterRecord> keys = KeysOf({infinity, 1.0f, -infinity});
  for (FrameCurve curve : {FrameCurve::Linear, FrameCurve::CatmullRom}) {
    EXPECT_EQ(FrameParameters(keys, 0, 5, curve).FourthDimension, infinity);
    EXPECT_EQ(FrameParameters(keys, 2, 5, curve).FourthDimension, 1.0f);
    EXPECT_EQ(FrameParameters(keys, 4, 5, curve).FourthDimension, -infinity);
  }
}

TEST(KeyframeAnimation, MiddleFramesOfTwoKeys) {
  ParameterRecord from = Defaults();
  ParameterRecord to = Defaults();
  from.FourthDimension = 0.0f;
  to.FourthDimension = 1.0f;
  from.MaxIterations = 20;
  to.MaxIterations = 25;
  from.Step = 200;
  to.Step = 100;
  from.MinY = 1.7f;
  to.MinY = -1.7f;
  const ParameterRecord middle = FrameParameters({from, to}, 2, 5, FrameCurve::Linear);
  EXPECT_EQ(middle.FourthDimension, 0.5f);
  EXPECT_EQ(middle.MaxIterations, 23);  // 22.5, halves up
  EXPECT_EQ(middle.Step, 150);
  EXPECT_EQ(middle.MinY, 0.0f);
  EXPECT_EQ(middle.MinX, from.MinX);  // equal keys keep their value exactly

  // Frame 4 of 8: 1.7f - 3.4f * 4 / 7 = -1.7f / 7, rounded once to a single. Rounding t or the
  // product to a single first gives -0.24285722f.
  const ParameterRecord off = FrameParameters({from, to}, 4, 8, FrameCurve::Linear);
  EXPECT_EQ(off.MinY, static_cast<float>(double(-1.7f) / 7));
  EXPECT_EQ(off.MinY, -0.24285714328289032f);
}

TEST(KeyframeAnimation, ThreeKeysWithAnUnevenFrameCount) {
  // Four frames through three keys: u = 0, 2/3, 4/3, 2.
  const std::vector<ParameterRecord> keys = KeysOf({0.0f, 3.0f, 9.0f}, {10, 11, 20});
  struct Case {
    int frame;
    int segment;
    float fourth;
    int iterations;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 10},
      {1, 0, 2.0f, 11},  // 10.67
      {2, 1, 5.0f, 14},  // 11 + 9 / 3, just below 14 in double
      {3, 1, 9.0f, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(LocateFrame(c.frame, 4, 3).Segment, c.segment);
    const ParameterRecord frame = FrameParameters(keys, c.frame, 4, FrameCurve::Linear);
    EXPECT_EQ(frame.FourthDimension, c.fourth);
    EXPECT_EQ(frame.MaxIterations, c.iterations);
  }
}

TEST(KeyframeAnimation, FramesOnAMiddleKeyAreThatKey) {
  const std::vector<ParameterRecord> keys = KeysOf({1.0f, 1e-10f, -1.0f}, {5, 9, 5});
  const ParameterRecord frame = FrameParameters(keys, 2, 5, FrameCurve::Linear);
  EXPECT_TRUE(SameParameters(frame, keys[1]));
  EXPECT_TRUE(SameParameters(FrameParameters(keys, 2, 5, FrameCurve::CatmullRom), keys[1]));
}

TEST(KeyframeAnimation, IntegerHalvesRoundUpWhicheverWayTheKeysRun) {
  EXPECT_EQ(FrameParameters(KeysOf({0, 0}, {100, 101}), 1, 3, FrameCurve::Linear).MaxIterations,
            101);
  EXPECT_EQ(FrameParameters(KeysOf({0, 0}, {101, 100}), 1, 3, FrameCurve::Linear).MaxIterations,
            101);
  EXPECT_EQ(RoundHalfUp(2.5), 3.0);
  EXPECT_EQ(RoundHalfUp(-2.5), -2.0);
  EXPECT_EQ(RoundHalfUp(0.49999999999999994), 0.0);  // adding 0.5 first would round it to 1
}

TEST(KeyframeAnimation, CatmullRomThroughThreeKeys) {
  // Keys 0, 1, 3 with the end keys repeated; worked out on the usual form
  // 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (3 p1 - p0 - 3 p2 + p3) t^3).
  const std::vector<ParameterRecord> keys = KeysOf({0.0f, 1.0f, 3.0f}, {10, 20, 40});
  const ParameterRecord first = FrameParameters(keys, 1, 5, FrameCurve::CatmullRom);
  const ParameterRecord second = FrameParameters(keys, 3, 5, FrameCurve::CatmullRom);
  EXPECT_EQ(first.FourthDimension, 0.375f);
  EXPECT_EQ(second.FourthDimension, 2.0625f);
  EXPECT_EQ(first.MaxIterations, 15);  // integer fields stay linear
  EXPECT_EQ(second.MaxIterations, 30);
  EXPECT_EQ(FrameParameters(keys, 1, 5, FrameCurve::Linear).FourthDimension, 0.5f);
}

}  // namespace
}  // namespace vexalon
