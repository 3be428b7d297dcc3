// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/parameter_record.h"
#include "engine/pixel_evaluator.h"
#include "engine/view_geometry.h"

namespace vexalon {
namespace {

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

EvaluationContext ContextFor(const ParameterRecord& p, int width, int height) {
  return MakeEvaluationContext(p, p, width, height);
}

// Distance in units in the last place between two finite floats of one sign.
int UlpDistance(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return std::abs(ia - ib);
}

TEST(ParameterRecordTest, DefaultsAreTheNearestSingles) {
  const ParameterRecord p = Defaults();
  const struct {
    float value;
    double decimal;
  } floats[] = {{p.MinX, -1.33},     {p.MinY, -1.0},    {p.MinZ, -1.7},      {p.MaxX, 1.33},
                {p.MaxY, 1.0},       {p.MaxZ, 1.7},     {p.LightX, -1.0},    {p.LightY, 1.0},
                {p.LightZ, -3.0},    {p.RotateX, 0.0},  {p.RotateY, 0.0},    {p.RotateZ, 0.0},
                {p.i, -0.456426},    {p.j, 0.510553},   {p.k, 0.1224},       {p.l, -0.0924},
                {p.FourthDimension, 0.0}};
  for (const auto& f : floats) EXPECT_EQ(f.value, static_cast<float>(f.decimal)) << f.decimal;
  EXPECT_EQ(p.MaxIterations, 20);
  EXPECT_EQ(p.Step, 200);
  EXPECT_EQ(p.FineStep, 20);
  EXPECT_EQ(p.HorizontalResolution, 1);
  EXPECT_EQ(p.VerticalResolution, 1);
}

TEST(ViewGeometryTest, NoRotationGivesAxisAlignedSteps) {
  const ParameterRecord p = Defaults();
  const ViewGeometry g = ComputeViewGeometry(p, 640, 480);
  EXPECT_EQ(g.CosRotation.x, 1.0f);
  EXPECT_EQ(g.SinRotation.z, 0.0f);
  // Zero components are exact; the others agree up to single rounding.
  EXPECT_EQ(g.PixelStep.y, 0.0f);
  EXPECT_EQ(g.PixelStep.z, 0.0f);
  EXPECT_EQ(g.RowStep.x, 0.0f);
  EXPECT_EQ(g.RowStep.z, 0.0f);
  EXPECT_EQ(g.RayStep.x, 0.0f);
  EXPECT_EQ(g.RayStep.y, 0.0f);
  EXPECT_LE(UlpDistance(g.PixelStep.x, g.PixelWidth), 1);
  EXPECT_LE(UlpDistance(g.RowStep.y, g.PixelHeight), 1);
  EXPECT_LE(UlpDistance(g.RayStep.z, g.DepthStep), 1);
  EXPECT_LE(UlpDistance(g.Origin.x, p.MinX), 1);
  EXPECT_LE(UlpDistance(g.Origin.y, p.MinY), 1);
  EXPECT_LE(UlpDistance(g.Origin.z, p.MinZ), 1);
  EXPECT_LE(UlpDistance(g.DepthStep, 0.017f), 1);
  EXPECT_EQ(g.FineDepthStep, static_cast<float>(double(g.DepthStep) / 20));
  // The first coarse sample of the bottom-left ray, near -1.683.
  const float firstZ = static_cast<float>(double(g.Origin.z) + double(g.RayStep.z));
  EXPECT_LE(UlpDistance(firstZ, -1.683f), 2);
}

TEST(ViewGeometryTest, QuarterTurnAboutZMapsXOntoY) {
  ParameterRecord p = Defaults();
  p.RotateZ = 90.0f;
  const ViewGeometry g = ComputeViewGeometry(p, 640, 480);
  const Vec3 turned = RotatePoint(g, {g.Centre.x + 1.0f, g.Centre.y, g.Centre.z});
  EXPECT_NEAR(turned.x, g.Centre.x, 1e-6);
  EXPECT_NEAR(turned.y, g.Centre.y + 1.0f, 1e-6);
  EXPECT_EQ(turned.z, g.Centre.z);
  // The column step of a box turned by 90 degrees points up the view.
  EXPECT_NEAR(g.PixelStep.x, 0.0, 1e-6);
  EXPECT_NEAR(g.PixelStep.y, g.PixelWidth, 1e-6);
}

TEST(IterateOrbitTest, ZeroIterationLimitStillIteratesOnce) {
  ParameterRecord zero = Defaults(), one = Defaults();
  zero.MaxIterations = 0;
  one.MaxIterations = 1;
  const EvaluationContext a = ContextFor(zero, 8, 6), b = ContextFor(one, 8, 6);
  const float points[][3] = {{0.f, 0.f, 0.f}, {0.3f, -0.2f, 0.1f}, {1.5f, 1.5f, 1.5f}};
  for (const auto& q : points) {
    const float m = IterateOrbit(a, q[0], q[1], q[2]);
    EXPECT_EQ(m, IterateOrbit(b, q[0], q[1], q[2]));
  }
  // One step from the origin lands on the constant itself.
  const ParameterRecord& p = zero;
  const double expected = double(p.i) * p.i + double(p.j) * p.j + double(p.k) * p.k +
                          double(p.l) * p.l;
  EXPECT_EQ(IterateOrbit(a, 0.f, 0.f, 0.f), static_cast<float>(expected));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(EvaluatePixel(a, x, y), EvaluatePixel(b, x, y));
}

// A box along the z axis through the origin with the constant 0: the point
// (0, 0, z) stays bounded for |z| < 1 and escapes for |z| >= 2.
ParameterRecord ColumnThroughOrigin(float minZ, float maxZ, uint16_t steps) {
  ParameterRecord p = Defaults();
  p.MinX = -1.0f;
  p.MaxX = 1.0f;
  p.MinY = -1.0f;
  p.MaxY = 1.0f;
  p.MinZ = minZ;
  p.MaxZ = maxZ;
  p.i = p.j = p.k = p.l = 0.0f;
  p.Step = steps;
  p.FineStep = 4;
  return p;
}

TEST(ProbeDepthTest, RaysThroughEmptySpaceGetTheMissDepth) {
  ParameterRecord p = ColumnThroughOrigin(-20.0f, -4.0f, 8);
  const EvaluationContext c = ContextFor(p, 4, 4);
  EXPECT_EQ(ProbeDepth(c, {0.f, 0.f, -20.f}),
            static_cast<float>(double(p.MaxZ) + double(c.Geometry.DepthStep)));
}

TEST(ProbeDepthTest, EnteringOnlyAtTheFarFaceIsAMiss) {
  // Samples at z = -18, -16, ..., -2, 0: only the last one lies in the set.
  const ParameterRecord p = ColumnThroughOrigin(-20.0f, 0.0f, 10);
  const EvaluationContext c = ContextFor(p, 4, 4);
  ASSERT_EQ(c.Geometry.RayStep.z, 2.0f);
  EXPECT_EQ(ProbeDepth(c, {0.f, 0.f, -20.f}), 2.0f);
  // One step more and the same point is an ordinary hit, backed off by fine steps.
  const ParameterRecord longer = ColumnThroughOrigin(-20.0f, 2.0f, 11);
  const EvaluationContext d = ContextFor(longer, 4, 4);
  const float depth = ProbeDepth(d, {0.f, 0.f, -20.f});
  EXPECT_LT(depth, 0.0f);
  EXPECT_GE(depth, -2.0f);
}

TEST(ProbeDepthTest, FirstSampleInsideHitsWithinTheFirstStep) {
  const ParameterRecord p = ColumnThroughOrigin(-0.5f, 0.5f, 10);
  const EvaluationContext c = ContextFor(p, 4, 4);
  const float depth = ProbeDepth(c, {0.f, 0.f, -0.5f});
  EXPECT_GE(depth, p.MinZ);
  EXPECT_LE(depth, static_cast<float>(double(p.MinZ) + c.Geometry.DepthStep));
}

TEST(ShadeIndexTest, CasesOfTheCosine) {
  ParameterRecord p = Defaults();
  const EvaluationContext front = ContextFor(p, 640, 480);
  const float miss = static_cast<float>(double(p.MaxZ) + front.Geometry.DepthStep);
  // All three probes missed: the normal points along +z.
  EXPECT_EQ(ShadeIndex(front, miss, miss, miss, 0.f, 0.f, miss), 0);  // light in front
  p.LightZ = 10.0f;
  const EvaluationContext behind = ContextFor(p, 640, 480);
  EXPECT_EQ(ShadeIndex(behind, miss, miss, miss, 0.f, 0.f, miss), 255);  // light beyond
  // A surface point straight behind the light, facing it: cosine 1 gives 254.
  const ParameterRecord d = Defaults();
  EXPECT_EQ(ShadeIndex(front, 0.5f, 0.5f, 0.5f, d.LightX, d.LightY, 0.5f), 254);
  // The light on the surface point leaves the cosine undefined: background.
  EXPECT_EQ(ShadeIndex(front, 0.5f, 0.5f, d.LightZ, d.LightX, d.LightY, d.LightZ), 0);
}

TEST(ShadeIndexTest, ZeroWidthBoxGivesBackgroundInsteadOfUndefinedIndex) {
  ParameterRecord p = Defaults();
  p.MaxX = p.MinX;
  p.MaxY = p.MinY;
  const EvaluationContext c = ContextFor(p, 4, 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(EvaluatePixel(c, x, 1), 0);
}

// Guards the reference evaluator: any change to its arithmetic shows here.
TEST(EvaluatePixelTest, DefaultPictureFingerprint) {
  const EvaluationContext c = ContextFor(Defaults(), 64, 48);
  uint64_t hash = 1469598103934665603ull;
  int histogram[3] = {0, 0, 0};
  for (int x = 0; x < 64; ++x) {
    for (int y = 0; y < 48; ++y) {
      const int n = EvaluatePixel(c, x, y);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, 255);
      histogram[n == 0 ? 0 : n == 255 ? 2 : 1]++;
      hash = (hash ^ static_cast<uint64_t>(n)) * 1099511628211ull;
    }
  }
  EXPECT_GT(histogram[0], 0);
  EXPECT_GT(histogram[1], 0);
  EXPECT_EQ(hash, 0x14b2f2cf384ce639ull) << std::hex << hash;
}

}  // namespace
}  // namespace vexalon
