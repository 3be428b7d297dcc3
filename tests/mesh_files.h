// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mesh files read back and checked as a slicer would take them, written apart from the mesh
// export: STL corners welded by their bits, PLY by its header, OBJ by its lines.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexalon::test {

struct TestMesh {
  std::vector<std::array<float, 3>> Vertices;
  std::vector<std::array<uint32_t, 3>> Faces;
  std::vector<std::array<uint8_t, 3>> Colours;  // PLY with colours
};

// By the file's ending; false with a message.
bool ReadTestMesh(const std::string& path, TestMesh& mesh, std::string& error);

// Empty for a closed, consistently oriented, manifold surface without degenerate triangles;
// otherwise the first fault found.
std::string SurfaceFaults(const TestMesh& mesh);

// The enclosed volume by the divergence theorem; positive for outward normals.
double EnclosedVolume(const TestMesh& mesh);

struct Bounds {
  std::array<double, 3> Low, High;
};
Bounds BoundsOf(const TestMesh& mesh);

std::string ReadFileBytes(const std::string& path);

// What Debian's admesh finds to repair in an STL file (disconnected facets, degenerate facets,
// edges fixed, facets removed, added or reversed, backwards edges, normals fixed): empty when
// nothing, otherwise its lines that count something; its volume in `volume`.
std::string AdmeshComplaints(const std::string& stlPath, double& volume);

}  // namespace vexalon::test
