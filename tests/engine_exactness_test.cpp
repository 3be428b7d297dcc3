// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's pictures and view geometry against values checked in here, so
// that a build which rounds a stored single differently (a compiler, an
// optimisation level or an instruction set that drops, moves or merges a
// rounding) fails, whichever path it affects. Comparing two paths of the same
// build cannot see that: a wrongly computed geometry agrees with itself.
//
// How the values were obtained:
// - The checksums are those on which two independent builds agreed: gcc 12 at
//   -O0 and clang 14 at -O0 (CMAKE_BUILD_TYPE=Debug), each on the vector path
//   and with VEXALON_SCALAR=1 on the scalar evaluator alone. A wrong entry
//   prints the checksum the build under test computed.
// - The view geometry comes from tests/reference/view_geometry.py, which
//   evaluates the geometry's formulas in Python doubles and rounds each stored
//   quantity through a 4-byte float of its own; both -O0 builds give the same
//   bits.
//
// The checksum is FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3), over the palette indices one byte each, row by row from the
// top row, each row from the left.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "engine/view_geometry.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {


uint64_t Fnv1a64(const std::vector<uint8_t>& indices) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t index : indices) {
    hash ^= index;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

struct Case {
  const char* name;
  std::function<void(ParameterRecord&)> change;  // from the defaults
  int width, height;
  uint16_t edgeTrace;
  int option;         // block size of the plain scan (both ways), or minimum subdivision
  int verticalBlock;  // 0: the same as option
  uint64_t checksum;
};

const Case kCases[] = {
    {"defaults", [](ParameterRecord&) {}, 48, 36, 0, 1, 0, 0xf174442518ea63abull},
    {"rotated about x", [](ParameterRecord& p) { p.RotateX = 30.0f; }, 48, 36, 0, 1, 0,
     0x1a7b8103cf888b11ull},
    {"rotated about y", [](ParameterRecord& p) { p.RotateY = 45.0f; }, 48, 36, 0, 1, 0,
     0x18282070135e4f9cull},
    {"rotated about z", [](ParameterRecord& p) { p.RotateZ = 60.0f; }, 48, 36, 0, 1, 0,
     0x5fce48396d7db3f4ull},
    // gcc 12 at -O3 once got this picture wrong by skipping the third angle's rounding.
    {"rotated about all three",
     [](ParameterRecord& p) {
       p.RotateX = 10.0f;
       p.RotateY = 20.0f;
       p.RotateZ = 30.0f;
     },
     64, 48, 0, 1, 0, 0x13876c25ac8297a9ull},
    {"fourth coordinate", [](ParameterRecord& p) { p.FourthDimension = 0.15f; }, 48, 36, 0, 1, 0,
     0xb699df5c68aa39a8ull},
    {"no iterations", [](ParameterRecord& p) { p.MaxIterations = 0; }, 48, 36, 0, 1, 0,
     0xaf9fd3e781b3a778ull},
    {"blocks of 3 x 3", [](ParameterRecord&) {}, 48, 36, 0, 3, 0, 0x44115cf799ed8ce1ull},
    {"blocks of 2 x 5", [](ParameterRecord&) {}, 48, 36, 0, 2, 5, 0xe1ac1c26a4087edfull},
    // The edge trace fills only background, so its pictures are the plain scan's.
    {"edge trace, minimum subdivision 1", [](ParameterRecord&) {}, 48, 36, 1, 1, 0,
     0xf174442518ea63abull},
    {"edge trace, minimum subdivision 5", [](ParameterRecord&) {}, 48, 36, 1, 5, 0,
     0xf174442518ea63abull},
    {"small odd size, rotated",
     [](ParameterRecord& p) {
       p.RotateX = -20.0f;
       p.RotateY = 70.0f;
       p.RotateZ = 15.0f;
     },
     13, 7, 0, 1, 0, 0xc0fd94115a8cbd33ull},
};

ParameterRecord ParametersOf(const Case& c) {
  ParameterRecord p;
  SetDefaultParameters(p);
  c.change(p);
  if (!c.edgeTrace) {
    p.HorizontalResolution = uint8_t(c.option);
    p.VerticalResolution = uint8_t(c.verticalBlock ? c.verticalBlock : c.option);
  }
  return p;
}

std::vector<uint8_t> Render(const Case& c, EvaluationPool* pool, EvaluatorPath path) {
  return testing::RenderPicture(ParametersOf(c), c.width, c.height,
                                {c.edgeTrace, uint16_t(c.edgeTrace ? c.option : 1), pool, path});
}

TEST(ExactnessTest, EveryPathGivesTheCheckedInPictures) {
  std::vector<std::unique_ptr<EvaluationPool>> pools;
  pools.push_back(nullptr);  // everything on the calling thread
  for (int threads = 1; threads <= 4; ++threads)
    pools.push_back(std::make_unique<EvaluationPool>(threads));
  for (const Case& c : kCases) {
    // One pixel after another through EvaluatePixel, where that is the picture.
    if (!c.edgeTrace && c.option == 1 && c.verticalBlock == 0) {
      const ParameterRecord p = ParametersOf(c);
      EXPECT_EQ(Hex(Fnv1a64(testing::Reference(p, c.width, c.height))), Hex(c.checksum))
          << c.name << ": EvaluatePixel";
    }
    for (const auto& pool : pools) {
      for (EvaluatorPath path : {EvaluatorPath::Scalar, EvaluatorPath::Vector}) {
        EXPECT_EQ(Hex(Fnv1a64(Render(c, pool.get(), path))), Hex(c.checksum))
            << c.name << ": " << (path == EvaluatorPath::Vector ? "vector" : "scalar") << " path, "
            << (pool ? pool->Threads() : 0) << " worker threads";
      }
    }
  }
}

// Bits of a single, so that a difference prints as a number.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void ExpectBits(const char* name, Vec3 got, Vec3 expected) {
  EXPECT_EQ(Bits(got.x), Bits(expected.x)) << name << ".x = " << std::hexfloat << got.x;
  EXPECT_EQ(Bits(got.y), Bits(expected.y)) << name << ".y = " << std::hexfloat << got.y;
  EXPECT_EQ(Bits(got.z), Bits(expected.z)) << name << ".z = " << std::hexfloat << got.z;
}

void ExpectBits(const char* name, float got, float expected) {
  EXPECT_EQ(Bits(got), Bits(expected)) << name << " = " << std::hexfloat << got;
}

TEST(ExactnessTest, ViewGeometryOfARotatedView) {
  ParameterRecord p;
  SetDefaultParameters(p);
  p.RotateX = 30.0f;
  p.RotateY = 45.0f;
  p.RotateZ = 60.0f;
  const ViewGeometry g = ComputeViewGeometry(p, 320, 240);
  // tests/reference/view_geometry.py 30 45 60 320 240
  ExpectBits("Centre", g.Centre, {0x0p+0f, 0x0p+0f, 0x0p+0f});
  ExpectBits("CosRotation", g.CosRotation, {0x1.bb67aep-1f, 0x1.6a09e6p-1f, 0x1p-1f});
  ExpectBits("SinRotation", g.SinRotation, {0x1p-1f, 0x1.6a09e6p-1f, 0x1.bb67aep-1f});
  ExpectBits("PixelStep", g.PixelStep, {0x1.81358ep-9f, 0x1.4d99d8p-8f, -0x1.81358cp-8f});
  ExpectBits("RowStep", g.RowStep, {-0x1.390e6ap-8f, 0x1.93b382p-8f, 0x1.822cb2p-9f});
  ExpectBits("RayStep", g.RayStep, {0x1.9bc674p-7f, 0x1.3851b4p-8f, 0x1.55203p-7f});
  ExpectBits("FineRayStep", g.FineRayStep, {0x1.496b9p-11f, 0x1.f3b5ecp-13f, 0x1.10e68cp-11f});
  ExpectBits("PixelWidth", g.PixelWidth, 0x1.10624ep-7f);
  ExpectBits("PixelHeight", g.PixelHeight, 0x1.111112p-7f);
  ExpectBits("DepthStep", g.DepthStep, 0x1.16872cp-6f);
  ExpectBits("FineDepthStep", g.FineDepthStep, 0x1.bda514p-11f);
  ExpectBits("Origin", g.Origin, {-0x1.275504p+0f, -0x1.03de1ap+1f, -0x1.d108ap-2f});
}

}  // namespace
}  // namespace vexalon
