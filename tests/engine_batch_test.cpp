// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "engine/vector_rounding.h"
#include "tests/engine_hard_pictures.h"

namespace vexalon {
namespace {

using testing::HardPictures;
using testing::Picture;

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
