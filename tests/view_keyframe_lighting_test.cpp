// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "view/keyframe_animation.h"

namespace vexalon {
namespace {

// Keys that differ in the lighting's numbers and choices, and in the fractal record.
std::vector<SceneRecord> LightingKeys() {
  SceneRecord from = DefaultScene();
  from.Lighting.Renderer = RendererKind::Lit;
  from.Lighting.Shadows = ShadowKind::Hard;
  from.Lighting.Softness = 0.0f;
  from.Lighting.Shininess = 10.0f;
  from.Lighting.Exposure = -2.0f;
  SceneRecord to = from;
  to.Fractal.FourthDimension = 1.0f;
  to.Lighting.Shadows = ShadowKind::Soft;
  to.Lighting.Background = BackgroundKind::Gradient;
  to.Lighting.Softness = 1.0f;
  to.Lighting.Shininess = 30.0f;
  to.Lighting.Exposure = 2.0f;
  return {from, to};
}

TEST(KeyframeLighting, NumbersRunLikeTheRecordsAndChoicesStep) {
  const std::vector<SceneRecord> keys = LightingKeys();
  const SceneRecord middle = FrameScene(keys, 2, 5, FrameCurve::Linear);
  EXPECT_EQ(middle.Lighting.Softness, 0.5f);
  EXPECT_EQ(middle.Lighting.Shininess, 20.0f);
  EXPECT_EQ(middle.Lighting.Exposure, 0.0f);
  EXPECT_EQ(middle.Lighting.Fog, 0.0f);  // equal keys keep their value
  // The segment's first key's choices hold up to the next key.
  EXPECT_EQ(middle.Lighting.Shadows, ShadowKind::Hard);
  EXPECT_EQ(middle.Lighting.Background, BackgroundKind::Colour0);
  EXPECT_EQ(FrameScene(keys, 3, 5, FrameCurve::Linear).Lighting.Shadows, ShadowKind::Hard);
  EXPECT_EQ(FrameScene(keys, 4, 5, FrameCurve::Linear).Lighting.Shadows, ShadowKind::Soft);
  // The fractal record is the frame FrameParameters gives.
  const std::vector<ParameterRecord> records{keys[0].Fractal, keys[1].Fractal};
  for (int64_t frame = 0; frame < 5; ++frame) {
    for (FrameCurve curve : {FrameCurve::Linear, FrameCurve::CatmullRom}) {
      EXPECT_TRUE(SameParameters(FrameScene(keys, frame, 5, curve).Fractal,
                                 FrameParameters(records, frame, 5, curve)));
    }
  }
  EXPECT_TRUE(SameScene(FrameScene(keys, 0, 5, FrameCurve::CatmullRom), keys[0]));
  EXPECT_TRUE(SameScene(FrameScene(keys, 4, 5, FrameCurve::CatmullRom), keys[1]));
}

TEST(KeyframeLighting, TheCatmullRomCurveRunsThroughTheLightingToo) {
  // Keys 0, 1, 3 of Shininess - 1 (as the fractal record's test has them for the fourth
  // coordinate): 0.375 and 2.0625 between them.
  std::vector<SceneRecord> keys(3, DefaultScene());
  keys[0].Lighting.Shininess = 1.0f;
  keys[1].Lighting.Shininess = 2.0f;
  keys[2].Lighting.Shininess = 4.0f;
  EXPECT_EQ(FrameScene(keys, 1, 5, FrameCurve::CatmullRom).Lighting.Shininess, 1.375f);
  EXPECT_EQ(FrameScene(keys, 3, 5, FrameCurve::CatmullRom).Lighting.Shininess, 3.0625f);
}

TEST(KeyframeLighting, ACurveThatOvershootsStaysWithinTheLimits) {
  // Between two keys of 1 after a 0 and before a 0 the Catmull-Rom curve runs above 1.
  std::vector<SceneRecord> keys(4, DefaultScene());
  const float softness[] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float exposure[] = {-10.0f, 10.0f, -10.0f, 10.0f};
  for (int n = 0; n < 4; ++n) {
    keys[n].Lighting.Softness = softness[n];
    keys[n].Lighting.Exposure = exposure[n];
  }
  for (int64_t frame = 0; frame < 31; ++frame) {
    const LightingRecord l = FrameScene(keys, frame, 31, FrameCurve::CatmullRom).Lighting;
    EXPECT_GE(l.Softness, 0.0f) << frame;
    EXPECT_LE(l.Softness, 1.0f) << frame;
    EXPECT_GE(l.Exposure, -10.0f) << frame;
    EXPECT_LE(l.Exposure, 10.0f) << frame;
  }
  // Frame 14 lies at u = 1.4, where the curve is 1.12.
  EXPECT_EQ(FrameScene(keys, 14, 31, FrameCurve::CatmullRom).Lighting.Softness, 1.0f);
}

TEST(KeyframeLighting, AFieldOfViewFromParallelRaysSkipsTheGapBelowOneDegree) {
  std::vector<SceneRecord> keys(2, DefaultScene());
  keys[1].Lighting.FieldOfView = 60.0f;
  // Frame k of 121 lies at k / 2 degrees.
  EXPECT_EQ(FrameScene(keys, 0, 121, FrameCurve::Linear).Lighting.FieldOfView, 0.0f);
  EXPECT_EQ(FrameScene(keys, 1, 121, FrameCurve::Linear).Lighting.FieldOfView, 1.0f);
  EXPECT_EQ(FrameScene(keys, 2, 121, FrameCurve::Linear).Lighting.FieldOfView, 1.0f);
  EXPECT_EQ(FrameScene(keys, 3, 121, FrameCurve::Linear).Lighting.FieldOfView, 1.5f);
  // Through the keys 60, 0, 0 the Catmull-Rom curve dips below 0 after the middle key: it is
  // 0, parallel rays, there.
  std::vector<SceneRecord> down(3, DefaultScene());
  down[0].Lighting.FieldOfView = 60.0f;
  for (int64_t frame = 0; frame < 21; ++frame) {
    const float v = FrameScene(down, frame, 21, FrameCurve::CatmullRom).Lighting.FieldOfView;
    EXPECT_TRUE(v == 0.0f || (v >= 1.0f && v <= 60.0f)) << frame << ": " << v;
  }
}

}  // namespace
}  // namespace vexalon
