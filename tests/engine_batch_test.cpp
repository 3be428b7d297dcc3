#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "engine/vector_rounding.h"

namespace vexalon {
namespace {

struct Picture {
  std::string name;
  ParameterRecord p;
  int width, height;
};

// Pictures chosen to be hard for a vector path: rotations about every axis, a
// non-zero fourth coordinate, MaxIterations 0, a light beyond the box, and rays
// that enter the set only at the far face.
std::vector<Picture> HardPictures() {
  ParameterRecord base;
  SetDefaultParameters(base);
  std::vector<Picture> pictures;
  pictures.push_back({"defaults", base, 48, 36});
  ParameterRecord p = base;
  p.RotateX = 30.0f;
  p.RotateY = -45.0f;
  p.RotateZ = 100.0f;
  pictures.push_back({"rotated", p, 41, 29});
  p = base;
  p.FourthDimension = 0.2f;
  p.i = -0.2f;
  p.j = 0.6f;
  pictures.push_back({"fourth dimension", p, 37, 23});
  p = base;
  p.MaxIterations = 0;
  pictures.push_back({"no iterations", p, 31, 17});
  p = base;
  p.LightZ = 3.0f;
  p.MaxIterations = 50;
  pictures.push_back({"light behind, long orbits", p, 25, 19});
  p = base;
  p.MinZ = -1.7f;
  p.MaxZ = 0.0f;  // the far face cuts through the set: many rays enter only there
  p.Step = 17;
  p.FineStep = 3;
  pictures.push_back({"far face in the set", p, 33, 27});
  p = base;
  p.Step = 1;
  p.FineStep = 1;
  pictures.push_back({"single steps", p, 29, 21});
  p = base;
  p.i = 2.5f;  // every orbit escapes, also that of the origin
  pictures.push_back({"constant far outside", p, 13, 11});
  p = base;
  p.MinX = -3e19f;  // iterates overflow the single range
  p.MaxX = 3e19f;
  p.Step = 7;
  pictures.push_back({"overflowing orbits", p, 9, 7});
  p = base;
  p.MinX = -3e38f;  // x beyond 2^127, where 2x overflows; the middle row has y = 0 exactly
  p.MaxX = 3e38f;
  p.Step = 7;
  pictures.push_back({"huge box", p, 9, 8});
  p = base;
  p.MinX = -std::numeric_limits<float>::infinity();
  p.Step = 5;
  pictures.push_back({"infinite box", p, 5, 4});
  p = base;
  p.i = std::numeric_limits<float>::quiet_NaN();
  p.Step = 5;
  pictures.push_back({"constant not a number", p, 5, 4});
  return pictures;
}

TEST(PixelBatchTest, EveryPathGivesTheScalarIndices) {
  for (const Picture& picture : HardPictures()) {
    const EvaluationContext c =
        MakeEvaluationContext(picture.p, picture.p, picture.width, picture.height);
    std::vector<PixelCoordinate> pixels;
    std::vector<uint8_t> expected;
    uint64_t expectedIterations = 0;
    for (int x = 0; x < picture.width; ++x) {
      for (int y = 0; y < picture.height; ++y) {
        pixels.push_back({x, y});
        expected.push_back(uint8_t(EvaluatePixelCounted(c, x, y, expectedIterations)));
      }
    }
    for (EvaluatorPath path : {EvaluatorPath::Scalar, EvaluatorPath::Vector}) {
      // Batches of awkward sizes leave idle lanes at the end of a batch.
      for (int batch : {1, 3, 64, 1000}) {
        std::vector<uint8_t> got(pixels.size());
        uint64_t iterations = 0;
        for (std::size_t first = 0; first < pixels.size(); first += batch) {
          const int n = int(std::min<std::size_t>(batch, pixels.size() - first));
          EvaluatePixels(path, c, pixels.data() + first, n, got.data() + first, &iterations);
        }
        EXPECT_EQ(got, expected) << picture.name << " path " << int(path) << " batch " << batch;
        EXPECT_EQ(iterations, expectedIterations) << picture.name;
      }
    }
  }
}

// Pixel (602, 296) of this picture hits where the squared norm rounds to
// exactly 2: inside and outside at once.
TEST(PixelBatchTest, NormOfExactlyTwoEndsTheMarchAsTheScalarPathDoes) {
  ParameterRecord p;
  SetDefaultParameters(p);
  p.Step = 30;
  p.FineStep = 3;
  p.MaxIterations = 6;
  const EvaluationContext c = MakeEvaluationContext(p, p, 640, 480);
  std::vector<PixelCoordinate> pixels;
  std::vector<uint8_t> expected;
  for (int x = 598; x < 608; ++x) {
    for (int y = 292; y < 300; ++y) {
      pixels.push_back({x, y});
      expected.push_back(uint8_t(EvaluatePixel(c, x, y)));
    }
  }
  std::vector<uint8_t> got(pixels.size());
  EvaluatePixels(EvaluatorPath::Vector, c, pixels.data(), int(pixels.size()), got.data());
  EXPECT_EQ(got, expected);
}

// The vector path compares the unrounded squared norm with these bounds.
TEST(PixelBatchTest, BoundsOfTheNormsThatRoundToTwo) {
  const double least = kLeastRoundingToTwo, greatest = kGreatestRoundingToTwo;
  const double cases[] = {
      std::nextafter(least, 0.0),    least,    std::nextafter(least, 3.0),   2.0,
      std::nextafter(greatest, 0.0), greatest, std::nextafter(greatest, 3.0)};
  for (double m : cases) {
    EXPECT_EQ(float(m) >= 2.0f, m >= least) << m;
    EXPECT_EQ(float(m) <= 2.0f, m <= greatest) << m;
  }
}

}  // namespace
}  // namespace vexalon
