// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "engine/parameter_record.h"
#include "image/indexed_image.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_grid.h"
#include "mesh/wide_integer.h"

namespace vexalon {

// A slab's part file: a text header of "key value" lines, ending with "end", then the slab's
// vertices as the final file holds them, then its triangles: as the final file holds them for
// STL, otherwise three little-endian signed 32-bit numbers each, counted from the slab's first
// vertex, negative for the vertices on the plane below the slab that the slab before it owns.
// The header names the mesh (format, grid, scene), the slab's place and what the slabs on either
// side must agree on: the vertices of the planes they share and a digest of those planes'
// samples.
struct MeshPartHeader {
  MeshFormat Format = MeshFormat::Stl;
  bool Colours = false;
  std::string Palette;  // the colour table as hexadecimal bytes, with colours
  int Cells = 0;        // as asked, along the longest edge
  int Grid[3] = {0, 0, 0};
  int Refinement = 0;
  std::string Scene;        // the record's fields that shape the mesh
  uint64_t VolumeUnit = 0;  // the bits of the double that turns six lattice volumes into one
  int Slab = 0, Slabs = 0;
  int FirstLayer = 0, EndLayer = 0;
  uint64_t Vertices = 0, Triangles = 0;
  uint64_t VertexBytes = 0, FaceBytes = 0;
  uint64_t VertexDigest = 0, FaceDigest = 0;  // of the two sections' bytes (mesh/byte_digest.h)
  uint64_t FirstPlaneVertices = 0, FirstPlaneDigest = 0;
  uint64_t LastPlaneVertices = 0, LastPlaneDigest = 0;
  WideInteger Volume6 = 0;
  bool HasVertices = false;
  Float3 Low{}, High{};
};

extern const char kMeshPartMagic[];  // the first line
constexpr std::size_t kMaxMeshPartHeaderBytes = 16384;

std::string MeshPartHeaderText(const MeshPartHeader& header);
// Parses the text up to and including its "end" line; false with a message for anything else.
bool ParseMeshPartHeader(const std::string& text, MeshPartHeader& header, std::string& error);

// The fields of the record that shape the mesh, exactly.
std::string MeshSceneText(const ParameterRecord& record);
std::string PaletteText(const ColorTable& table);

// The layers of slab `slab` of `slabs` among `layers`: [first, end).
void SlabLayers(int layers, int slab, int slabs, int& first, int& end);

// Six lattice volumes of the grid as one volume in the box's units, and back to the volume.
double MeshVolumeUnit(const MeshGrid& grid);
double MeshVolume(WideInteger volume6, uint64_t unitBits);
uint64_t DoubleBits(double value);

}  // namespace vexalon
