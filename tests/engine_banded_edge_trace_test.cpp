// SPDX-License-Identifier: GPL-3.0-or-later
// The edge trace's picture made band by band is the whole trace's, index for index: pictures
// with filled interiors and without, every minimum subdivision, bands of one row up to the
// whole picture, with and without worker threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/banded_edge_trace.h"
#include "tests/engine_fakes.h"

namespace vexalon {
namespace {

ParameterRecord Scene(float rotateY, float lightX) {
  ParameterRecord p;
  SetDefaultParameters(p);
  p.Step = 40;
  p.FineStep = 4;
  p.MaxIterations = 8;
  p.RotateY = rotateY;
  p.LightX = lightX;
  return p;
}

TEST(BandedEdgeTraceTest, BandsGiveTheWholeTracesPicture) {
  std::array<bool, 256> background{};
  background[0] = true;  // the test surface reads every index back as itself
  EvaluationPool pool(3);
  const struct {
    int Width, Height;
    ParameterRecord Record;
  } scenes[] = {{31, 23, Scene(0.0f, -1.0f)}, {97, 61, Scene(40.0f, 1.0f)}, {64, 6, Scene(0, -1)}};
  int covered = 0;
  for (const auto& scene : scenes) {
    for (const int subdivision : {1, 3, 5}) {
      testing::RenderSettings settings;
      settings.EdgeTrace = 1;
      settings.MinSubdivision = uint16_t(subdivision);
      const std::vector<uint8_t> whole =
          testing::RenderPicture(scene.Record, scene.Width, scene.Height, settings);
      // Pixels the trace fills although their own index is not background: a band that
      // evaluated them instead would differ.
      const std::vector<uint8_t> evaluated =
          testing::Reference(scene.Record, scene.Width, scene.Height);
      for (std::size_t k = 0; k < whole.size(); ++k) covered += whole[k] == 0 && evaluated[k] != 0;
      const EvaluationContext context =
          MakeEvaluationContext(scene.Record, scene.Record, scene.Width, scene.Height);
      for (const int band : {1, 7, 16, scene.Height}) {
        for (EvaluationPool* workers : {static_cast<EvaluationPool*>(nullptr), &pool}) {
          SCOPED_TRACE(::testing::Message()
                       << scene.Width << "x" << scene.Height << ", subdivision " << subdivision
                       << ", bands of " << band);
          BandedEdgeTrace trace(context, workers, EvaluatorPath::Vector, scene.Width, scene.Height,
                                subdivision, background);
          std::vector<uint8_t> picture(whole.size());
          for (int top = 0; top < scene.Height; top += band) {
            const int rows = std::min(band, scene.Height - top);
            ASSERT_TRUE(trace.Rows(top, rows, picture.data() + std::size_t(top) * scene.Width,
                                   [] { return true; }));
          }
          ASSERT_EQ(picture, whole);
        }
      }
    }
  }
  EXPECT_GT(covered, 0);
}

}  // namespace
}  // namespace vexalon
