// SPDX-License-Identifier: GPL-3.0-or-later
// A mesh run as the command line and the window drive it: progress, cancel, refusals of what
// cannot be made, write failures, the estimate before the run and the PLY's depth colours.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "mesh/mesh_export.h"
#include "tests/mesh_files.h"
#include "tests/mesh_scenes.h"

namespace vexalon {
namespace {

using test::ReadFileBytes;

ParameterRecord Default() {
  ParameterRecord r;
  SetDefaultParameters(r);
  return r;
}

MeshSettings Small(int cells = 32) {
  MeshSettings settings;
  settings.Cells = cells;
  settings.Threads = 2;
  return settings;
}

std::size_t FilesIn(const std::string& folder) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(MeshRun, ReportsEveryLayerOfAll) {
  test::ScratchFolder folder;
  std::vector<int> done;
  int total = 0;
  MeshRunControl control;
  control.Progress = [&](int d, int t) {
    done.push_back(d);
    total = t;
  };
  const MeshOutcome outcome = ExportMesh(Default(), Small(), folder.Path("m.stl"), control);
  ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
  // 32 cells along z, the longest edge: 33 layers between the 32 planes and the outside ones.
  EXPECT_EQ(total, 33);
  ASSERT_EQ(done.size(), 33u);
  for (std::size_t n = 0; n < done.size(); ++n) EXPECT_EQ(done[n], int(n) + 1);
}

TEST(MeshRun, CancelledLeavesNothingAndKeepsTheOldFile) {
  test::ScratchFolder folder;
  for (const char* name : {"old.ply", "new.obj"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    if (std::string(name) == "old.ply") std::ofstream(path) << "the user's file";
    const std::string before = ReadFileBytes(path);
    const std::size_t files = FilesIn(folder.Path(""));
    std::atomic<bool> cancel{false};
    MeshRunControl control;
    control.Cancel = &cancel;
    control.Progress = [&](int d, int) { cancel = d >= 3; };
    const MeshOutcome outcome = ExportMesh(Default(), Small(64), path, control);
    EXPECT_EQ(outcome.Status, MeshStatus::Cancelled);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FilesIn(folder.Path("")), files);
  }
}

// The process's threads while the run reports its progress: the workers asked for besides
// those before (one thread asked for: the caller alone does the work).
TEST(MeshRun, UsesTheThreadsAskedFor) {
  test::ScratchFolder folder;
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    const std::size_t before = FilesIn("/proc/self/task");
    std::size_t most = 0;
    MeshRunControl control;
    control.Progress = [&](int, int) { most = std::max(most, FilesIn("/proc/self/task")); };
    MeshSettings settings = Small();
    settings.Threads = threads;
    const MeshOutcome outcome = ExportMesh(Default(), settings, folder.Path("t.stl"), control);
    ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    EXPECT_EQ(most, before + std::size_t(threads == 1 ? 0 : threads));
  }
}

TEST(MeshRun, TakesOneThreadPerProcessorItMayUse) {
  cpu_set_t all, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three processors";
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  test::ScratchFolder folder;
  const std::size_t before = FilesIn("/proc/self/task");
  std::size_t most = 0;
  MeshRunControl control;
  control.Progress = [&](int, int) { most = std::max(most, FilesIn("/proc/self/task")); };
  MeshSettings settings = Small();
  settings.Threads = 0;
  const MeshOutcome outcome = ExportMesh(Default(), settings, folder.Path("a.stl"), control);
  sched_setaffinity(0, sizeof all, &all);
  ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
  EXPECT_EQ(most, before + 2);
}

TEST(MeshRun, RefusesWhatCannotBeMade) {
  test::ScratchFolder folder;
  ParameterRecord flat = Default();
  flat.MaxY = flat.MinY;
  ParameterRecord reversed = Default();
  std::swap(reversed.MinZ, reversed.MaxZ);
  ParameterRecord endless = Default();
  endless.MaxX = std::numeric_limits<float>::infinity();
  struct Case {
    const char* Name;
    ParameterRecord Record;
    int Cells, Refinement;
    bool Colours;
    const char* File;
    const char* Message;
  };
  const Case cases[] = {
      {"a picture ending", Default(), 32, 6, false, "m.png", "must end in one of .stl, .ply, .obj"},
      {"no ending", Default(), 32, 6, false, "mesh", "must end in"},
      {"one cell", Default(), 1, 6, false, "m.stl", "2 to 8192 cells"},
      {"too many cells", Default(), 8193, 6, false, "m.stl", "2 to 8192 cells"},
      {"no refinement", Default(), 32, 0, false, "m.stl", "1 to 10 bisections"},
      {"a flat box", flat, 32, 6, false, "m.stl", "empty along y"},
      {"a reversed box", reversed, 32, 6, false, "m.stl", "empty along z"},
      {"an endless box", endless, 32, 6, false, "m.stl", "finite"},
      {"colours in STL", Default(), 32, 6, true, "m.stl", "colours need a PLY file"},
      {"colours in OBJ", Default(), 32, 6, true, "m.obj", "colours need a PLY file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MeshSettings settings = Small(c.Cells);
    settings.Refinement = c.Refinement;
    settings.Colours = c.Colours;
    const MeshOutcome outcome = ExportMesh(c.Record, settings, folder.Path(c.File));
    EXPECT_EQ(outcome.Status, MeshStatus::Refused);
    EXPECT_NE(outcome.Message.find(c.Message), std::string::npos) << outcome.Message;
    EXPECT_EQ(FilesIn(folder.Path("")), 0u);
  }
}

TEST(MeshRun, AFolderThatCannotTakeTheFileFailsBeforeTheRun) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("no/such/folder/m.stl");
  const MeshOutcome outcome = ExportMesh(Default(), Small(), path);
  EXPECT_EQ(outcome.Status, MeshStatus::Failed);
  EXPECT_NE(outcome.Message.find(path), std::string::npos) << outcome.Message;
}

TEST(MeshRun, ADeviceIsWrittenInOrderWithItsSpoolsElsewhere) {
  test::ScratchFolder folder;
  for (const char* name : {"null.stl", "null.ply"}) {
    SCOPED_TRACE(name);
    const std::string link = folder.Path(name);
    std::filesystem::create_symlink("/dev/null", link);
    const MeshOutcome outcome = ExportMesh(Default(), Small(), link);
    EXPECT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    EXPECT_GT(outcome.Summary.Triangles, 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  EXPECT_EQ(FilesIn(folder.Path("")), 2u);
}

TEST(MeshRun, ABoxWithoutTheSetGivesAnEmptyMesh) {
  test::ScratchFolder folder;
  ParameterRecord far = Default();
  far.MinX = 5.0f;
  far.MaxX = 6.0f;
  for (const char* name : {"e.stl", "e.ply", "e.obj"}) {
    const MeshOutcome outcome = ExportMesh(far, Small(), folder.Path(name));
    ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    EXPECT_EQ(outcome.Summary.Triangles, 0u);
    EXPECT_EQ(outcome.Summary.Volume, 0.0);
    test::TestMesh mesh;
    std::string error;
    EXPECT_TRUE(test::ReadTestMesh(folder.Path(name), mesh, error)) << error;
    EXPECT_TRUE(mesh.Faces.empty());
  }
}

TEST(MeshGrid, LowersTheRefinementWhereSinglesCannotTellTicksApart) {
  ParameterRecord far = Default();
  far.MinX = far.MinY = far.MinZ = 1000.0f;
  far.MaxX = far.MaxY = far.MaxZ = 1001.0f;
  MeshGrid grid;
  std::string error;
  ASSERT_TRUE(MakeMeshGrid(far, 64, 6, grid, error)) << error;
  EXPECT_EQ(grid.Refinement, 6);
  // A single near 1000 is 2^-14 wide: a tick must span two, so a cell of 1/1024 holds 8 ticks.
  ASSERT_TRUE(MakeMeshGrid(far, 1024, 6, grid, error)) << error;
  EXPECT_EQ(grid.Refinement, 2);
  EXPECT_FALSE(MakeMeshGrid(far, 8192, 6, grid, error));
  EXPECT_NE(error.find("finer than single-precision"), std::string::npos) << error;
}

TEST(MeshGrid, CutsTheLongestEdgeIntoTheCellsAndTheOthersInProportion) {
  MeshGrid grid;
  std::string error;
  ASSERT_TRUE(MakeMeshGrid(Default(), 340, 6, grid, error)) << error;
  // 2.66 x 2 x 3.4
  EXPECT_EQ(grid.Cells[0], 266);
  EXPECT_EQ(grid.Cells[1], 200);
  EXPECT_EQ(grid.Cells[2], 340);
  EXPECT_EQ(grid.MarchAxis, 2);
  ParameterRecord wide = Default();
  wide.MinX = -5.0f;
  wide.MaxX = 5.0f;
  ASSERT_TRUE(MakeMeshGrid(wide, 2, 6, grid, error)) << error;
  EXPECT_EQ(grid.MarchAxis, 0);
  EXPECT_EQ(grid.Cells[0], 2);
  EXPECT_EQ(grid.Cells[1], 1);  // never fewer than one
}

TEST(MeshEstimate, IsExactForSmallGridsAndNearForLargeOnes) {
  test::ScratchFolder folder;
  for (const char* ending : {".stl", ".ply"}) {
    SCOPED_TRACE(ending);
    MeshFormat format;
    std::string error;
    ASSERT_TRUE(MeshFormatOfPath(ending, format, error));
    for (int cells : {48, 256}) {
      SCOPED_TRACE(cells);
      MeshEstimate estimate;
      ASSERT_TRUE(EstimateMesh(Default(), Small(cells), format, estimate, error)) << error;
      const std::string path = folder.Path(std::string("m") + ending);
      const MeshOutcome outcome = ExportMesh(Default(), Small(cells), path);
      ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
      const double size = double(std::filesystem::file_size(path));
      if (cells <= MeshEstimate::kExactEstimateCells) {
        EXPECT_TRUE(estimate.Exact);
        EXPECT_EQ(estimate.Triangles, outcome.Summary.Triangles);
        EXPECT_EQ(estimate.Vertices, outcome.Summary.Vertices);
        EXPECT_EQ(double(estimate.FileBytes), size);
      } else {
        EXPECT_FALSE(estimate.Exact);
        EXPECT_NEAR(double(estimate.Triangles), double(outcome.Summary.Triangles),
                    0.25 * double(outcome.Summary.Triangles));
        EXPECT_NEAR(double(estimate.FileBytes), size, 0.25 * size);
      }
      EXPECT_GT(estimate.MemoryBytes, 0u);
    }
  }
}

TEST(MeshColours, FollowTheDepthFromTheNearFace) {
  test::ScratchFolder folder;
  MeshSettings settings = Small(40);
  settings.Colours = true;
  for (int n = 0; n < 256; ++n) settings.Palette[std::size_t(n)] = {uint8_t(n), uint8_t(n / 2), 7};
  const ParameterRecord record = Default();
  const std::string path = folder.Path("c.ply");
  const MeshOutcome outcome = ExportMesh(record, settings, path);
  ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
  test::TestMesh mesh;
  std::string error;
  ASSERT_TRUE(test::ReadTestMesh(path, mesh, error)) << error;
  ASSERT_EQ(mesh.Colours.size(), mesh.Vertices.size());
  ASSERT_FALSE(mesh.Vertices.empty());
  for (std::size_t v = 0; v < mesh.Vertices.size(); ++v) {
    // The file's z runs toward the viewer: the view-space depth is its negation.
    const double depth = (-double(mesh.Vertices[v][2]) - record.MinZ) / (record.MaxZ - record.MinZ);
    const double index = 254.0 - 253.0 * depth;
    ASSERT_NEAR(mesh.Colours[v][0], index, 1.0) << v;
    ASSERT_EQ(mesh.Colours[v][1], mesh.Colours[v][0] / 2);
    ASSERT_EQ(mesh.Colours[v][2], 7);
  }
}

}  // namespace
}  // namespace vexalon
