// SPDX-License-Identifier: GPL-3.0-or-later
// The mesh stands where the classic picture shows the set: for every pixel of a picture of the
// scene, the mesh's nearest surface along the pixel's line of sight (view space, z toward the
// viewer in the file) lies at the depth the renderer's ray finds, and both see a hit or both
// see the background.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/pixel_rays.h"
#include "mesh/mesh_export.h"
#include "tests/mesh_files.h"
#include "tests/mesh_scenes.h"

namespace vexalon {
namespace {

constexpr int kWidth = 64, kHeight = 48, kCells = 128;

// The largest file z of the mesh's triangles over the point (x, y), or -infinity.
std::vector<double> NearestSurface(const test::TestMesh& mesh, const ParameterRecord& r,
                                   float pixelWidth, float pixelHeight) {
  std::vector<double> nearest(std::size_t(kWidth * kHeight), -INFINITY);
  for (const auto& face : mesh.Faces) {
    const auto& a = mesh.Vertices[face[0]];
    const auto& b = mesh.Vertices[face[1]];
    const auto& c = mesh.Vertices[face[2]];
    const double lowX = std::min({a[0], b[0], c[0]}), highX = std::max({a[0], b[0], c[0]});
    const double lowY = std::min({a[1], b[1], c[1]}), highY = std::max({a[1], b[1], c[1]});
    const int x0 = std::max(0, int(std::ceil((lowX - r.MinX) / pixelWidth)));
    const int x1 = std::min(kWidth - 1, int(std::floor((highX - r.MinX) / pixelWidth)));
    const int y0 = std::max(0, int(std::ceil((lowY - r.MinY) / pixelHeight)));
    const int y1 = std::min(kHeight - 1, int(std::floor((highY - r.MinY) / pixelHeight)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = r.MinX + double(pixelWidth) * x, py = r.MinY + double(pixelHeight) * y;
        const auto edge = [&](const std::array<float, 3>& p, const std::array<float, 3>& q) {
          return (double(q[0]) - p[0]) * (py - p[1]) - (double(q[1]) - p[1]) * (px - p[0]);
        };
        const double e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
        if (!((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))) continue;
        const double area = e0 + e1 + e2;
        if (area == 0) continue;
        const double z = (e1 * a[2] + e2 * b[2] + e0 * c[2]) / area;
        double& best = nearest[std::size_t(y * kWidth + x)];
        best = std::max(best, z);
      }
    }
  }
  return nearest;
}

class MeshViewTest : public ::testing::TestWithParam<int> {};

TEST_P(MeshViewTest, LiesWhereTheClassicRaysHitTheSet) {
  const test::MeshScene& scene = test::MeshScenes()[std::size_t(GetParam())];
  const ParameterRecord record = test::RecordOf(scene);
  test::ScratchFolder folder;
  MeshSettings settings;
  settings.Cells = kCells;
  const std::string path = folder.Path("view.ply");
  const MeshOutcome outcome = ExportMesh(record, settings, path);
  ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
  test::TestMesh mesh;
  std::string error;
  ASSERT_TRUE(test::ReadTestMesh(path, mesh, error)) << error;

  const EvaluationContext context = MakeEvaluationContext(record, record, kWidth, kHeight);
  const std::vector<double> nearest =
      NearestSurface(mesh, record, context.Geometry.PixelWidth, context.Geometry.PixelHeight);
  const double cell = (double(record.MaxZ) - record.MinZ) / kCells;
  int agree = 0, near = 0, hits = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float depth = ProbeDepth(context, RaysOfPixel(context, x, y).Start[2]);
      const bool rayHits = depth <= record.MaxZ;
      const double meshZ = nearest[std::size_t(y * kWidth + x)];
      const bool meshHits = meshZ > -INFINITY;
      agree += rayHits == meshHits;
      if (rayHits && meshHits) {
        ++hits;
        near += std::fabs(double(depth) - -meshZ) <= 2.0 * cell;
      }
    }
  }
  // Pixels on the set's outline and on threads thinner than a cell may differ.
  EXPECT_GE(agree, 0.95 * kWidth * kHeight);
  EXPECT_GT(hits, kWidth * kHeight / 10);
  EXPECT_GE(near, 0.95 * hits);
}

// The default scene, the turned one and the one with a fourth coordinate.
INSTANTIATE_TEST_SUITE_P(Scenes, MeshViewTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace vexalon
