// SPDX-License-Identifier: GPL-3.0-or-later
// Meshes of several scenes in every format, read back apart from the exporter: closed, oriented
// outward, manifold, without degenerate triangles (Debian's admesh repairs nothing), holding the
// set that tests/reference/mesh_volume.py counts cell by cell on a grid twice as fine.

#include "mesh/mesh_export.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/mesh_files.h"
#include "tests/mesh_scenes.h"

namespace vexalon {
namespace {

using test::MeshScenes;

constexpr int kCells = 96;

class MeshSceneTest : public ::testing::TestWithParam<int> {};

TEST_P(MeshSceneTest, IsAClosedSurfaceOfTheCountedSetInEveryFormat) {
  const test::MeshScene& scene = MeshScenes()[std::size_t(GetParam())];
  const ParameterRecord record = test::RecordOf(scene);
  const test::CountedSet counted = test::CountSet(scene, 2 * kCells);
  ASSERT_TRUE(counted.Ok) << "the reference count failed";
  test::ScratchFolder folder;
  MeshSettings settings;
  settings.Cells = kCells;
  std::vector<test::TestMesh> meshes;
  for (const char* ending : {".stl", ".ply", ".obj"}) {
    SCOPED_TRACE(ending);
    const std::string path = folder.Path(std::string("mesh") + ending);
    const MeshOutcome outcome = ExportMesh(record, settings, path);
    ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    test::TestMesh mesh;
    std::string error;
    ASSERT_TRUE(test::ReadTestMesh(path, mesh, error)) << error;
    EXPECT_EQ(test::SurfaceFaults(mesh), "");
    if (std::string(ending) == ".stl") {
      double admeshVolume = 0.0;
      EXPECT_EQ(test::AdmeshComplaints(path, admeshVolume), "");
      // admesh adds up in single precision.
      EXPECT_NEAR(admeshVolume, outcome.Summary.Volume, 1e-5 + 1e-4 * outcome.Summary.Volume);
    }
    EXPECT_EQ(mesh.Faces.size(), outcome.Summary.Triangles);
    EXPECT_EQ(mesh.Vertices.size(), outcome.Summary.Vertices);

    const double volume = test::EnclosedVolume(mesh);
    EXPECT_NEAR(volume, outcome.Summary.Volume, 1e-5 * volume);
    EXPECT_NEAR(volume, counted.Volume, 0.02 * counted.Volume);
    const test::Bounds bounds = test::BoundsOf(mesh);
    const float low[3] = {outcome.Summary.Low.x, outcome.Summary.Low.y, outcome.Summary.Low.z};
    const float high[3] = {outcome.Summary.High.x, outcome.Summary.High.y, outcome.Summary.High.z};
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(axis);
      EXPECT_EQ(bounds.Low[axis], low[axis]);
      EXPECT_EQ(bounds.High[axis], high[axis]);
      const double size = counted.High[axis] - counted.Low[axis];
      EXPECT_NEAR(bounds.Low[axis], counted.Low[axis], 0.02 * size);
      EXPECT_NEAR(bounds.High[axis], counted.High[axis], 0.02 * size);
    }
    meshes.push_back(mesh);
  }
  // One surface in three files: PLY and OBJ share vertices and faces, STL the same triangles.
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[1].Vertices, meshes[2].Vertices);
  EXPECT_EQ(meshes[1].Faces, meshes[2].Faces);
  EXPECT_EQ(meshes[0].Vertices.size(), meshes[1].Vertices.size());
  EXPECT_EQ(meshes[0].Faces.size(), meshes[1].Faces.size());
}

INSTANTIATE_TEST_SUITE_P(Scenes, MeshSceneTest, ::testing::Range(0, int(MeshScenes().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = MeshScenes()[std::size_t(info.param)].Name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A dusty set (c = -0.2 + 0.8i) falls apart into specks of a cell or two, where cubes with
// diagonal corners are common: the surface must stay closed at every grid, odd or even.
TEST(MeshRoughSet, StaysClosedAtEveryGrid) {
  const test::MeshScene dust = {"dust", {{"i", -0.2f}, {"j", 0.8f}, {"k", 0.0f}, {"l", 0.0f}}};
  test::ScratchFolder folder;
  for (int cells : {7, 23, 40, 61}) {
    SCOPED_TRACE(cells);
    MeshSettings settings;
    settings.Cells = cells;
    settings.Refinement = cells % 10 + 1;
    const std::string path = folder.Path("dust.stl");
    const MeshOutcome outcome = ExportMesh(test::RecordOf(dust), settings, path);
    ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    test::TestMesh mesh;
    std::string error;
    ASSERT_TRUE(test::ReadTestMesh(path, mesh, error)) << error;
    EXPECT_GT(mesh.Faces.size(), 0u);
    EXPECT_EQ(test::SurfaceFaults(mesh), "");
    double volume = 0.0;
    EXPECT_EQ(test::AdmeshComplaints(path, volume), "");
    EXPECT_NEAR(test::EnclosedVolume(mesh), outcome.Summary.Volume, 1e-5 * outcome.Summary.Volume);
  }
}

}  // namespace
}  // namespace vexalon
