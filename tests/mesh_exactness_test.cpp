// SPDX-License-Identifier: GPL-3.0-or-later
// The mesh files' bytes to the bit, as checked-in digests: every build (gcc, clang,
// -march=native, -O0 to -O3; tests/ci/exact_builds.sh runs this test in each) must write them.
// They were written by gcc 12 -O2 and agreed with clang 14 and with -march=native.

#include <gtest/gtest.h>

#include <cstdio>

#include "mesh/mesh_export.h"
#include "tests/mesh_files.h"
#include "tests/mesh_scenes.h"

namespace vexalon {
namespace {

std::string Digest(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

TEST(MeshExactness, FilesHaveTheCheckedInBytes) {
  struct Case {
    int Scene;
    const char* File;
    bool Colours;
    const char* Digest;
  };
  const Case cases[] = {
      {0, "default.stl", false, "cea1940503af3530"},
      {1, "turned.ply", true, "55a876aff935db0c"},
      {2, "fourth.obj", false, "8e75c98ecf5df5e7"},
      {4, "zoomed-in.stl", false, "b737e5e904ee0651"},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    MeshSettings settings;
    settings.Cells = 56;
    settings.Colours = c.Colours;
    for (int n = 0; n < 256; ++n) {
      settings.Palette[std::size_t(n)] = {uint8_t(n), uint8_t(3 * n), uint8_t(255 - n)};
    }
    const std::string path = folder.Path(c.File);
    const MeshOutcome outcome =
        ExportMesh(test::RecordOf(test::MeshScenes()[std::size_t(c.Scene)]), settings, path);
    ASSERT_EQ(outcome.Status, MeshStatus::Written) << outcome.Message;
    EXPECT_EQ(Digest(test::ReadFileBytes(path)), c.Digest);
  }
}

}  // namespace
}  // namespace vexalon
