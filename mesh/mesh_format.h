// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "image/indexed_image.h"
#include "mesh/mesh_grid.h"

namespace vexalon {

enum class MeshFormat { Stl, Ply, Obj };

// One row per format: its ending, its name in messages and in part files, the save dialog's
// filter, and whether it takes per-vertex colours.
struct MeshFormatRow {
  MeshFormat Format;
  const char* Ending;  // ".stl"
  const char* Name;    // "STL"
  const char* Filter;  // "STL meshes (*.stl)"
  bool TakesColours;
  bool HasVertices;  // STL repeats the corners in every triangle instead
};

const MeshFormatRow& MeshFormatInfo(MeshFormat format);
const MeshFormatRow* MeshFormatTable(int& rows);

// The format that the file's ending names (any case); false with a message naming the endings.
bool MeshFormatOfPath(const std::string& path, MeshFormat& format, std::string& error);
// The format of a name as MeshFormatRow::Name or its ending without the dot, any case.
bool MeshFormatNamed(const std::string& name, MeshFormat& format);

// The bytes before the vertices: STL's 80-byte header and count, PLY's header, nothing for OBJ.
std::string MeshFileHead(MeshFormat format, bool colours, uint64_t vertices, uint64_t triangles);

// One vertex as the file holds it (PLY, OBJ); the colour only where the file has colours.
void AppendMeshVertex(std::string& out, MeshFormat format, Float3 position, const Rgb* colour);
// One triangle by its corners' numbers from 0 (PLY, OBJ).
void AppendMeshFace(std::string& out, MeshFormat format, uint64_t a, uint64_t b, uint64_t c);
// One STL triangle: its unit normal by the corners' order, the corners, no attribute.
void AppendStlTriangle(std::string& out, Float3 a, Float3 b, Float3 c);

constexpr std::size_t kStlHeadBytes = 84;
constexpr std::size_t kStlTriangleBytes = 50;

// The largest counts a file of the format can hold.
uint64_t MeshFormatMaxVertices(MeshFormat format);
uint64_t MeshFormatMaxTriangles(MeshFormat format);

}  // namespace vexalon
