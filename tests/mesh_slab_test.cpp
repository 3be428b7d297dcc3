// SPDX-License-Identifier: GPL-3.0-or-later
// The same mesh bytes for every thread count and from every cut into slabs joined in any order;
// joins of parts that do not make one mesh refused, nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "mesh/mesh_export.h"
#include "tests/mesh_files.h"
#include "tests/mesh_scenes.h"

namespace vexalon {
namespace {

using test::ReadFileBytes;

const char* const kEndings[] = {".stl", ".ply", ".obj"};

MeshFormat FormatOf(const std::string& ending) {
  MeshFormat format;
  std::string error;
  MeshFormatOfPath("x" + ending, format, error);
  return format;
}

ParameterRecord TurnedScene() {
  return test::RecordOf(test::MeshScenes()[1]);
}

MeshSettings Small(int cells = 40) {
  MeshSettings settings;
  settings.Cells = cells;
  settings.Threads = 3;
  return settings;
}

TEST(MeshThreads, GiveTheSameBytesInEveryFormat) {
  test::ScratchFolder folder;
  for (const char* ending : kEndings) {
    SCOPED_TRACE(ending);
    std::string first;
    for (int threads : {1, 2, 3, 8, 15}) {
      SCOPED_TRACE(threads);
      MeshSettings settings = Small(48);
      settings.Threads = threads;
      const std::string path = folder.Path("mesh" + std::to_string(threads) + ending);
      const MeshOutcome outcome = ExportMesh(TurnedScene(), settings, path);
      ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
      const std::string bytes = ReadFileBytes(path);
      ASSERT_FALSE(bytes.empty());
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first);
    }
  }
}

// The parts of slabs 0..slabs-1, named in a shuffled order.
std::vector<std::string> ExportSlabs(const test::ScratchFolder& folder, const ParameterRecord& r,
                                     const MeshSettings& settings, MeshFormat format, int slabs,
                                     const std::string& name, MeshSummary* summed = nullptr) {
  std::vector<std::string> parts;
  for (int slab = 0; slab < slabs; ++slab) {
    const std::string part = folder.Path(name + "." + std::to_string(slab) + ".part");
    const MeshOutcome outcome = ExportMeshSlab(r, settings, format, slab, slabs, part);
    EXPECT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    if (summed) summed->Triangles += outcome.Summary.Triangles;
    parts.push_back(part);
  }
  std::shuffle(parts.begin(), parts.end(), std::mt19937(unsigned(slabs)));
  return parts;
}

TEST(MeshSlabs, JoinIntoTheBytesOfOneRun) {
  test::ScratchFolder folder;
  const ParameterRecord record = TurnedScene();
  for (const char* ending : kEndings) {
    SCOPED_TRACE(ending);
    MeshSettings settings = Small();
    settings.Colours = FormatOf(ending) == MeshFormat::Ply;
    for (int n = 0; n < 256; ++n)
      settings.Palette[std::size_t(n)] = {uint8_t(n), uint8_t(255 - n), 9};
    const std::string whole = folder.Path(std::string("whole") + ending);
    const MeshOutcome one = ExportMesh(record, settings, whole);
    ASSERT_EQ(one.Status, MeshStatus::Written) << one.Message;
    for (int slabs : {1, 2, 3, 7, 41}) {
      SCOPED_TRACE(slabs);
      settings.Threads = 1 + slabs % 4;
      MeshSummary summed;
      const std::vector<std::string> parts =
          ExportSlabs(folder, record, settings, FormatOf(ending), slabs, "slab", &summed);
      EXPECT_EQ(summed.Triangles, one.Summary.Triangles);
      const std::string joined = folder.Path(std::string("joined") + ending);
      const MeshOutcome join = JoinMeshParts(parts, joined);
      ASSERT_EQ(join.Status, MeshStatus::Written) << join.Message;
      EXPECT_TRUE(ReadFileBytes(joined) == ReadFileBytes(whole));
      EXPECT_EQ(join.Summary.Triangles, one.Summary.Triangles);
      EXPECT_EQ(join.Summary.Vertices, one.Summary.Vertices);
      EXPECT_EQ(join.Summary.Volume, one.Summary.Volume);
      EXPECT_EQ(join.Summary.Low.x, one.Summary.Low.x);
      EXPECT_EQ(join.Summary.High.z, one.Summary.High.z);
    }
  }
}

// A copy of the part with a line of its header replaced.
std::string Forged(const test::ScratchFolder& folder, const std::string& part,
                   const std::string& from, const std::string& to) {
  std::string bytes = ReadFileBytes(part);
  const std::string::size_type at = bytes.find(from);
  if (at == std::string::npos) return "";
  bytes.replace(at, from.size(), to);
  const std::string path = part + ".forged";
  std::ofstream(path, std::ios::binary) << bytes;
  (void)folder;
  return path;
}

// A copy of the part with one bit changed, `from` bytes into the data after its header (from the
// end of the file when negative): a vertex or a triangle that a disk or a copy spoilt.
std::string Spoilt(const std::string& part, long long from) {
  std::string bytes = ReadFileBytes(part);
  const std::size_t data = bytes.find("\nend\n") + 5;
  const std::size_t at = from >= 0 ? data + std::size_t(from) : bytes.size() - std::size_t(-from);
  bytes[at] = char(bytes[at] ^ 1);
  const std::string path = part + ".spoilt" + std::to_string(from);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(MeshSlabs, JoinsOfPartsThatMakeNoOneMeshAreRefused) {
  test::ScratchFolder folder;
  const ParameterRecord record = TurnedScene();
  const MeshSettings settings = Small();
  const std::vector<std::string> ply =
      ExportSlabs(folder, record, settings, MeshFormat::Ply, 3, "p");
  std::vector<std::string> sorted = ply;
  std::sort(sorted.begin(), sorted.end());  // p.0.part, p.1.part, p.2.part
  const std::vector<std::string> stl =
      ExportSlabs(folder, record, settings, MeshFormat::Stl, 3, "s");
  const std::vector<std::string> fourSlabs =
      ExportSlabs(folder, record, settings, MeshFormat::Ply, 4, "four");
  MeshSettings finer = settings;
  finer.Cells = 41;
  const std::vector<std::string> otherGrid =
      ExportSlabs(folder, record, finer, MeshFormat::Ply, 3, "grid");
  ParameterRecord otherScene = record;
  otherScene.FourthDimension = 0.01f;
  const std::vector<std::string> scene2 =
      ExportSlabs(folder, otherScene, settings, MeshFormat::Ply, 3, "scene");
  const std::string truncated = sorted[1] + ".cut";
  {
    const std::string bytes = ReadFileBytes(sorted[1]);
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() - 5);
  }
  const std::string notAPart = folder.Path("notes.part");
  std::ofstream(notAPart) << "a mesh? no\n";
  const std::string forgedLayers = Forged(folder, sorted[1], "\nlayers ", "\nlayers 1");
  const std::string forgedPlane = Forged(folder, sorted[2], "\nfirst-plane ", "\nfirst-plane 1");
  std::vector<std::string> stlSorted = stl;
  std::sort(stlSorted.begin(), stlSorted.end());

  struct Case {
    const char* Name;
    std::vector<std::string> Parts;
    std::string Output;
    const char* Message;  // a part of the refusal's message
  };
  const std::string out = folder.Path("joined.ply");
  const std::vector<Case> cases = {
      {"a slab twice", {sorted[0], sorted[1], sorted[1], sorted[2]}, out, "overlap"},
      {"a slab missing", {sorted[0], sorted[2]}, out, "slab 1 of 3 is missing"},
      {"the last slab missing", {sorted[0], sorted[1]}, out, "slab 2 of 3 is missing"},
      {"another format", {sorted[0], stl[0], sorted[2]}, out, "different formats"},
      {"another slab count", {sorted[0], sorted[1], fourSlabs[0]}, out, "numbers of slabs"},
      {"another grid", {sorted[0], sorted[1], otherGrid[0]}, out, "different grids"},
      {"another scene", {sorted[0], sorted[1], scene2[2]}, out, "different scenes"},
      {"a part cut short", {sorted[0], truncated, sorted[2]}, out, "damaged"},
      {"no part", {sorted[0], notAPart, sorted[2]}, out, "not a mesh part"},
      {"forged layers", {sorted[0], forgedLayers, sorted[2]}, out, "does not hold the layers"},
      {"a forged plane", {sorted[0], sorted[1], forgedPlane}, out, "do not meet"},
      // A PLY part's vertex, and the lowest byte of a triangle's last vertex number.
      {"a vertex spoilt", {sorted[0], Spoilt(sorted[1], 1), sorted[2]}, out, "is damaged"},
      {"a triangle spoilt", {sorted[0], Spoilt(sorted[1], -4), sorted[2]}, out, "is damaged"},
      {"an STL triangle spoilt",
       {stlSorted[0], Spoilt(stlSorted[1], 30), stlSorted[2]},
       folder.Path("joined.stl"),
       "is damaged"},
      {"an output of another format", sorted, folder.Path("joined.stl"), "ending in .ply"},
      {"an output without a mesh ending", sorted, folder.Path("joined.png"), "must end in"},
      {"an output that is a part", sorted, sorted[0], "is one of the parts"},
      {"no parts", {}, out, "no mesh parts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = ReadFileBytes(c.Output);
    const MeshOutcome outcome = JoinMeshParts(c.Parts, c.Output);
    EXPECT_EQ(outcome.Status, MeshStatus::Refused);
    EXPECT_NE(outcome.Message.find(c.Message), std::string::npos) << outcome.Message;
    EXPECT_TRUE(ReadFileBytes(c.Output) == before) << "the output changed";
  }
}

TEST(MeshSlabs, CutsThatCannotBeMadeAreRefused) {
  test::ScratchFolder folder;
  const std::string part = folder.Path("p.part");
  const struct { int Slab, Slabs; } cuts[] = {{0, 0}, {-1, 3}, {3, 3}, {0, 42}};
  for (const auto& cut : cuts) {
    const MeshOutcome outcome =
        ExportMeshSlab(TurnedScene(), Small(), MeshFormat::Stl, cut.Slab, cut.Slabs, part);
    EXPECT_EQ(outcome.Status, MeshStatus::Refused) << cut.Slab << " of " << cut.Slabs;
    EXPECT_TRUE(ReadFileBytes(part).empty());
  }
}

}  // namespace
}  // namespace vexalon
