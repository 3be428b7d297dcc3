// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer: its own functions against the library's, its set test against the classic
// one, and its pictures the same bits on every thread count, block, region and band, after a
// relight and against checksums checked in here (so that another compiler, optimisation level
// or instruction set that rounds differently fails).
//
// The checksums are FNV-1a, 64 bits, over the bits of every pass of the picture, pass after
// pass in LitPicture's order, each plane row by row from the top, each float's four bytes
// little-endian. They are those on which gcc 12 and clang 14 builds agreed at -O0 and -O2.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/pixel_batch.h"
#include "image/color_settings.h"
#include "lit/fixed_math.h"
#include "lit/lit_output.h"
#include "lit/lit_render.h"
#include "lit/orbit_batch.h"

namespace vexalon {
namespace {

TEST(LitFixedMath, AgreesWithTheLibraryToAFewUnitsInTheLastPlace) {
  for (double x : {1e-300, 3e-5, 0.01, 0.5, 0.7071, 1.0, 1.0000001, 1.5, 2.0, 10.0, 12345.678, 1e12,
                   1e300, 4.9e-324}) {
    EXPECT_NEAR(FixedLog(x), std::log(x), 4e-16 * std::fabs(std::log(x)) + 1e-300) << x;
  }
  for (double x : {-700.0, -20.0, -1.0, -1e-9, 0.0, 0.3, 0.6931, 1.0, 5.5, 100.0, 700.0}) {
    EXPECT_NEAR(FixedExp(x), std::exp(x), 4e-16 * std::exp(x)) << x;
  }
  for (double x : {0.0, 0.1, 0.5, 1.0, 1.2, 1.5707963267948966}) {
    EXPECT_NEAR(FixedSin(x), std::sin(x), 2e-16) << x;
    EXPECT_NEAR(FixedCos(x), std::cos(x), 2e-16) << x;
  }
  EXPECT_NEAR(FixedPow(0.5, 40.0), std::pow(0.5, 40.0), 1e-15 * std::pow(0.5, 40.0));
  EXPECT_NEAR(FixedPow(0.2140, 1.0 / 2.4), std::pow(0.2140, 1.0 / 2.4), 1e-15);
  EXPECT_EQ(FixedPow(0.0, 2.4), 0.0);
  EXPECT_EQ(FixedExp(-800.0), 0.0);
  EXPECT_LT(FixedLog(0.0), -1e307);
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

TEST(LitSetTest, IsTheClassicTest) {
  // Points through the default box and beyond, with several iteration limits: the lit test and
  // its distance estimate call a point inside exactly when IterateOrbit's norm is at most 2.
  for (uint16_t limit : {0, 1, 2, 20, 60}) {
    ParameterRecord p = Defaults();
    p.MaxIterations = limit;
    p.FourthDimension = limit == 60 ? 0.15f : 0.0f;
    const EvaluationContext c = MakeEvaluationContext(p, p, 64, 48);
    const OrbitSetup orbit = OrbitSetupOf(p);
    int inside = 0;
    for (int64_t k = 0; k < 40000; ++k) {
      const float x = float(-1.6 + 3.2 * double((k * 7919) % 40000) / 40000.0);
      const float y = float(-1.2 + 2.4 * double((k * 104729) % 40000) / 40000.0);
      const float z = float(-1.5 + 3.0 * double(k) / 40000.0);
      const bool classic = IterateOrbit(c, x, y, z) <= 2.0f;
      unsigned iterations = 0;
      ASSERT_EQ(InsideSet(orbit, x, y, z, iterations), classic) << x << " " << y << " " << z;
      const SetDistance d = DistanceToSet(orbit, x, y, z);
      ASSERT_EQ(d.Inside, classic);
      ASSERT_TRUE(classic ? d.Distance == 0.0 : d.Distance > 0.0);
      inside += classic;
    }
    EXPECT_GT(inside, 0) << limit;
  }
}

TEST(LitOrbitBatch, TheVectorPathGivesTheScalarBits) {
  // Every answer of a batch on the vector path against AnswerOrbit's, bit for bit: points near
  // the set (along rays of a scene, where orbits run long and go on beyond their escape), all
  // through the box, far out (a first iterate beyond the single range) and a few exactly at 0,
  // with and without the estimate, for several iteration limits and constants.
  if (!VectorPathAvailable()) GTEST_SKIP() << "no vector path on this processor or VEXALON_SCALAR";
  struct Case {
    const char* name;
    float i, j, k, l, fourth;
    unsigned limit;
  };
  const Case cases[] = {
      {"defaults", -0.456426f, 0.510553f, 0.1224f, -0.0924f, 0.0f, 20},
      {"60 iterations, fourth", -0.456426f, 0.510553f, 0.1224f, -0.0924f, 0.15f, 60},
      {"thin", -0.2f, 0.8f, 0.0f, 0.0f, 0.0f, 20},
      {"one iteration", 0.3f, -0.2f, 0.1f, 0.0f, -0.4f, 1},
      {"none", 0.3f, -0.2f, 0.1f, 0.0f, 0.0f, 0},
      {"long", -0.7f, 0.27f, 0.0f, 0.1f, 0.0f, 400},
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  static OrbitBatch batch;
  for (const Case& c : cases) {
    ParameterRecord p = Defaults();
    p.i = c.i, p.j = c.j, p.k = c.k, p.l = c.l;
    p.FourthDimension = c.fourth;
    p.MaxIterations = uint16_t(c.limit);
    const OrbitSetup orbit = OrbitSetupOf(p);
    const LitCamera camera = MakeLitScene(p, p, kDefaultLighting, ColorTable{}, 64, 48).Camera;
    for (int round = 0; round < 40; ++round) {
      batch.Count = 0;
      const int count = 1 + int(random() % OrbitBatch::kCapacity);
      for (int q = 0; q < count; ++q) {
        DVec3 point;
        switch (q % 4) {
          case 0:
          case 1: {  // along a ray
            const LitRay ray = RayThrough(camera, 64.0 * (0.5 + 0.5 * unit(random)),
                                          48.0 * (0.5 + 0.5 * unit(random)));
            point = ray.Start + ray.Direction * (ray.Length * (0.5 + 0.5 * unit(random)));
            break;
          }
          case 2:
            point = {1.6 * unit(random), 1.6 * unit(random), 1.6 * unit(random)};
            break;
          default:
            point = round % 2 ? DVec3{1e20 * unit(random), 1e19 * unit(random), 0.0}
                              : DVec3{0.0, 0.0, 0.0};
        }
        batch.Ask(float(point.x), float(point.y), float(point.z), (random() & 1) != 0);
      }
      AnswerBatch(orbit, batch);
      for (int q = 0; q < count; ++q) {
        const OrbitAnswer a =
            AnswerOrbit(orbit, batch.X[q], batch.Y[q], batch.Z[q], batch.Estimate[q] != 0);
        const OrbitAnswer v = batch.Answer(q);
        ASSERT_EQ(v.Inside, a.Inside) << c.name << ", question " << q;
        ASSERT_EQ(v.Iterations, a.Iterations) << c.name << ", question " << q;
        // A NaN estimate (an orbit that overflowed) is any NaN: only its comparisons count.
        if (!(a.Distance == a.Distance)) {
          ASSERT_FALSE(v.Distance == v.Distance) << c.name << ", question " << q;
          continue;
        }
        ASSERT_EQ(Hex(Bits(v.Distance)), Hex(Bits(a.Distance))) << c.name << ", question " << q;
      }
    }
  }
}

struct SceneCase {
  const char* name;
  std::function<void(ParameterRecord&, LightingRecord&)> change;
  int width, height, supersample;
  uint64_t checksum;
};

LitScene SceneOf(const SceneCase& c) {
  ParameterRecord p = Defaults();
  LightingRecord l = kDefaultLighting;
  l.Renderer = RendererKind::Lit;
  c.change(p, l);
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  return MakeLitScene(p, p, l, GradientTable(colours), c.width, c.height, c.supersample);
}

const SceneCase kScenes[] = {
    {"defaults", [](ParameterRecord&, LightingRecord&) {}, 40, 30, 1, 0x6b5e7a2438815b94ull},
    {"turned, hard shadows, shade colours, gradient",
     [](ParameterRecord& p, LightingRecord& l) {
       p.RotateX = 30.0f;
       p.RotateY = 45.0f;
       p.RotateZ = 60.0f;
       l.Shadows = ShadowKind::Hard;
       l.ColourFrom = ColourSource::Shade;
       l.Background = BackgroundKind::Gradient;
     },
     40, 30, 1, 0x21c9e4c574edb6eaull},
    {"perspective, fog, exposure, 2 x 2",
     [](ParameterRecord& p, LightingRecord& l) {
       p.FourthDimension = 0.15f;
       l.FieldOfView = 50.0f;
       l.Fog = 0.5f;
       l.Exposure = 1.0f;
       l.Background = BackgroundKind::Transparent;
     },
     24, 18, 2, 0x106ab2963dcf6631ull},
};

uint64_t Checksum(const LitPicture& picture) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& plane : picture.Planes) {
    for (float value : plane) {
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      for (int byte = 0; byte < 4; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xff;
        hash *= 0x100000001b3ull;
      }
    }
  }
  return hash;
}

LitPicture Whole(const LitScene& scene, const LitRunOptions& options) {
  LitPicture picture;
  EXPECT_TRUE(RenderLit(scene, {0, 0, scene.Width, scene.Height}, options, picture));
  return picture;
}

// The picture put together from pieces rendered apart.
LitPicture Joined(const LitScene& scene, const std::vector<LitRegion>& pieces,
                  const LitRunOptions& options) {
  LitPicture whole({0, 0, scene.Width, scene.Height});
  for (const LitRegion& r : pieces) {
    LitPicture part;
    EXPECT_TRUE(RenderLit(scene, r, options, part));
    for (int pass = 0; pass < LitPicture::kPasses; ++pass)
      for (int row = 0; row < r.Height; ++row)
        for (int column = 0; column < r.Width; ++column)
          whole.Planes[pass][whole.Offset(r.Left + column, r.Top + row)] =
              part.At(LitPicture::Pass(pass), column, row);
  }
  return whole;
}

TEST(LitExactness, EveryLayoutGivesTheCheckedInPictures) {
  std::vector<std::unique_ptr<EvaluationPool>> pools;
  pools.push_back(nullptr);
  for (int threads : {1, 3, 4}) pools.push_back(std::make_unique<EvaluationPool>(threads));
  for (const SceneCase& c : kScenes) {
    const LitScene scene = SceneOf(c);
    for (const auto& pool : pools) {
      for (int block : {32, 5}) {
        LitRunOptions options;
        options.Pool = pool.get();
        options.Block = block;
        EXPECT_EQ(Hex(Checksum(Whole(scene, options))), Hex(c.checksum))
            << c.name << ", " << (pool ? pool->Threads() : 0) << " threads, blocks of " << block;
      }
    }
    LitRunOptions options;
    const int w = c.width, h = c.height;
    // Tiles of a poster, and bands of rows.
    EXPECT_EQ(Hex(Checksum(Joined(scene,
                                  {{0, 0, w / 3, h / 2},
                                   {w / 3, 0, w - w / 3, h / 2},
                                   {0, h / 2, w / 3, h - h / 2},
                                   {w / 3, h / 2, w - w / 3, h - h / 2}},
                                  options))),
              Hex(c.checksum))
        << c.name << ", tiles";
    std::vector<LitRegion> bands;
    for (int top = 0; top < h; top += 7) bands.push_back({0, top, w, std::min(7, h - top)});
    EXPECT_EQ(Hex(Checksum(Joined(scene, bands, options))), Hex(c.checksum)) << c.name << ", bands";
  }
}

TEST(LitExactness, ARelightIsAFullTraceOfTheNewLight) {
  SceneCase off = kScenes[1];
  off.change = [](ParameterRecord& p, LightingRecord& l) {
    kScenes[1].change(p, l);
    l.Shadows = ShadowKind::Off;
    l.AmbientOcclusion = 0.0f;
  };
  SceneCase soft = kScenes[1];
  soft.change = [](ParameterRecord& p, LightingRecord& l) {
    kScenes[1].change(p, l);
    l.Shadows = ShadowKind::Soft;
    l.AmbientOcclusion = 0.7f;
    p.LightZ = -2.0f;
  };
  const LitScene before = SceneOf(off), after = SceneOf(soft);
  ASSERT_EQ(ChangeBetween(before, after), LitChange::Light);
  EvaluationPool pool(3);
  LitRunOptions options;
  options.Pool = &pool;
  LitSamples samples(before, {0, 0, before.Width, before.Height});
  ASSERT_TRUE(samples.Trace(before, options));
  ASSERT_TRUE(samples.Relight(after, options));
  EXPECT_EQ(Hex(Checksum(samples.Shade(after, &pool))), Hex(Checksum(Whole(after, options))));
}

TEST(LitChanges, TellWhatMustBeDoneAgain) {
  struct Case {
    const char* name;
    std::function<void(ParameterRecord&, LightingRecord&, ColorTable&)> change;
    LitChange expected;
  };
  const Case cases[] = {
      {"nothing", [](ParameterRecord&, LightingRecord&, ColorTable&) {}, LitChange::None},
      {"a colour",
       [](ParameterRecord&, LightingRecord&, ColorTable& t) {
         t[40] = {1, 2, 3};
       },
       LitChange::Shade},
      {"specular", [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Specular = 0.9f; },
       LitChange::Shade},
      {"shininess", [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Shininess = 9.0f; },
       LitChange::Shade},
      {"exposure", [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Exposure = 2.0f; },
       LitChange::Shade},
      {"fog", [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Fog = 0.3f; },
       LitChange::Shade},
      {"background",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) {
         l.Background = BackgroundKind::Gradient;
       },
       LitChange::Shade},
      {"colour source",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.ColourFrom = ColourSource::Shade; },
       LitChange::Shade},
      {"occlusion strength",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.AmbientOcclusion = 0.9f; },
       LitChange::Shade},
      {"occlusion off",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.AmbientOcclusion = 0.0f; },
       LitChange::Light},
      {"hard shadows",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Shadows = ShadowKind::Hard; },
       LitChange::Light},
      {"softness", [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.Softness = 0.9f; },
       LitChange::Light},
      {"the light point", [](ParameterRecord& p, LightingRecord&, ColorTable&) { p.LightX = 2.0f; },
       LitChange::Light},
      {"a turn", [](ParameterRecord& p, LightingRecord&, ColorTable&) { p.RotateY = 1.0f; },
       LitChange::Trace},
      {"the constant", [](ParameterRecord& p, LightingRecord&, ColorTable&) { p.j = 0.5f; },
       LitChange::Trace},
      {"the field of view",
       [](ParameterRecord&, LightingRecord& l, ColorTable&) { l.FieldOfView = 40.0f; },
       LitChange::Trace},
  };
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  const ParameterRecord p = Defaults();
  const LitScene before = MakeLitScene(p, p, kDefaultLighting, GradientTable(colours), 8, 6);
  for (const Case& c : cases) {
    ParameterRecord q = p;
    LightingRecord l = kDefaultLighting;
    ColorTable t = GradientTable(colours);
    c.change(q, l, t);
    EXPECT_EQ(ChangeBetween(before, MakeLitScene(q, q, l, t, 8, 6)), c.expected) << c.name;
  }
}

TEST(LitRun, ReportsEveryBlockOnceAndStopsWhenAsked) {
  const LitScene scene = SceneOf(kScenes[0]);
  for (int threads : {0, 4}) {
    std::unique_ptr<EvaluationPool> pool;
    if (threads) pool = std::make_unique<EvaluationPool>(threads);
    std::vector<int> covered(std::size_t(scene.Width * scene.Height), 0);
    LitRunOptions options;
    options.Pool = pool.get();
    options.Block = 8;
    options.BlockDone = [&](const LitRegion& b) {
      for (int row = b.Top; row < b.Top + b.Height; ++row)
        for (int column = b.Left; column < b.Left + b.Width; ++column)
          ++covered[std::size_t(row * scene.Width + column)];
    };
    LitSamples samples(scene, {0, 0, scene.Width, scene.Height});
    ASSERT_TRUE(samples.Trace(scene, options));
    for (int count : covered) ASSERT_EQ(count, 1) << threads << " threads";

    // A stop from the first finished block on: the run ends, reporting failure. The blocks are
    // reported on the calling thread: a picture of many, so that the workers cannot finish
    // them all before it hears of the first on a busy machine.
    SceneCase larger = kScenes[0];
    larger.width = 160;
    larger.height = 120;
    const LitScene many = SceneOf(larger);
    LitSamples manySamples(many, {0, 0, many.Width, many.Height});
    std::atomic<bool> stop{false};
    int reported = 0;
    options.Stop = &stop;
    options.BlockDone = [&](const LitRegion&) {
      ++reported;
      stop = true;
    };
    EXPECT_FALSE(manySamples.Trace(many, options)) << threads << " threads";
    EXPECT_LT(reported, 20 * 15) << threads << " threads";
  }
}

TEST(LitRun, ADraftIsTheSameSurfaceOfOneSampleABlock) {
  SceneCase plain = kScenes[0];
  plain.change = [](ParameterRecord&, LightingRecord& l) {
    l.Shadows = ShadowKind::Off;
    l.AmbientOcclusion = 0.0f;
  };
  const LitScene full = SceneOf(kScenes[0]), bare = SceneOf(plain);
  LitRunOptions options;
  LitSamples draft(full, {0, 0, full.Width, full.Height});
  ASSERT_TRUE(draft.TraceDraft(full, 1, options));
  LitPicture traced;
  ASSERT_TRUE(RenderLit(bare, {0, 0, bare.Width, bare.Height}, options, traced));
  const LitPicture quick = draft.Shade(bare);
  EXPECT_EQ(quick.Planes[LitPicture::Alpha], traced.Planes[LitPicture::Alpha]);
  EXPECT_EQ(quick.Planes[LitPicture::Depth], traced.Planes[LitPicture::Depth]);

  ASSERT_TRUE(draft.TraceDraft(full, 4, options));
  const LitPicture blocks = draft.Shade(full);
  for (int row = 0; row < full.Height; ++row)
    for (int column = 0; column < full.Width; ++column)
      ASSERT_EQ(blocks.At(LitPicture::Red, column, row),
                blocks.At(LitPicture::Red, column / 4 * 4, row / 4 * 4));
}

TEST(LitPicture, PassesHoldWhatTheirNamesSay) {
  const LitScene scene = SceneOf(kScenes[2]);  // 2 x 2 samples, transparent background
  LitRunOptions options;
  const LitPicture picture = Whole(scene, options);
  int partial = 0;
  for (int row = 0; row < scene.Height; ++row) {
    for (int column = 0; column < scene.Width; ++column) {
      const float a = picture.At(LitPicture::Alpha, column, row);
      ASSERT_TRUE(a == 0.0f || a == 0.25f || a == 0.5f || a == 0.75f || a == 1.0f);
      partial += a > 0.0f && a < 1.0f;
      const float z = picture.At(LitPicture::Depth, column, row);
      if (a == 0.0f) {
        ASSERT_TRUE(std::isinf(z) && z > 0.0f);
        ASSERT_EQ(picture.At(LitPicture::Red, column, row), 0.0f);
        continue;
      }
      ASSERT_GE(z, -1.7f);
      ASSERT_LE(z, 1.7f);
      const double nx = picture.At(LitPicture::NormalX, column, row);
      const double ny = picture.At(LitPicture::NormalY, column, row);
      const double nz = picture.At(LitPicture::NormalZ, column, row);
      ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-5);
      ASSERT_LE(picture.At(LitPicture::Shadow, column, row), 1.0f);
      ASSERT_GE(picture.At(LitPicture::Occlusion, column, row), 0.0f);
    }
  }
  EXPECT_GT(partial, 0);
  // With alpha the colour is the surface's alone: a pixel fully covered keeps its colour.
  const TrueColourImage image = LitToTrueColour(picture, 8, true);
  EXPECT_TRUE(image.HasAlpha());
  for (int row = 0; row < scene.Height; ++row)
    for (int column = 0; column < scene.Width; ++column)
      ASSERT_EQ(image.AlphaAt(column, row),
                uint16_t(picture.At(LitPicture::Alpha, column, row) * 255.0f + 0.5f));
}

TEST(LitScene, RefusesWhatCannotBeRenderedAndLimitsTheSettings) {
  const ParameterRecord p = Defaults();
  const ColorTable t{};
  EXPECT_THROW(MakeLitScene(p, p, kDefaultLighting, t, 0, 5), std::invalid_argument);
  EXPECT_THROW(MakeLitScene(p, p, kDefaultLighting, t, 5, 5, 9), std::invalid_argument);
  ParameterRecord noSteps = p;
  noSteps.Step = 0;
  EXPECT_THROW(MakeLitScene(noSteps, noSteps, kDefaultLighting, t, 5, 5), std::invalid_argument);
  LightingRecord wild = kDefaultLighting;
  wild.FieldOfView = 500.0f;
  wild.Shininess = 0.0f;
  wild.Fog = std::nanf("");
  wild.Exposure = -99.0f;
  const LightingRecord limited = LimitedLighting(wild);
  EXPECT_EQ(limited.FieldOfView, 120.0f);
  EXPECT_EQ(limited.Shininess, 1.0f);
  EXPECT_EQ(limited.Fog, kDefaultLighting.Fog);
  EXPECT_EQ(limited.Exposure, -10.0f);
  const LitScene scene = MakeLitScene(p, p, kDefaultLighting, t, 5, 5);
  EXPECT_THROW(LitSamples(scene, {3, 0, 3, 5}), std::invalid_argument);
}

}  // namespace
}  // namespace vexalon
