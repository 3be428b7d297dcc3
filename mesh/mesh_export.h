// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/parameter_record.h"
#include "image/indexed_image.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_grid.h"

namespace vexalon {

class EvaluationPool;

// What a mesh is made of besides the parameter record.
struct MeshSettings {
  int Cells = 256;     // along the view box's longest edge, 2 to 8192
  int Refinement = 6;  // bisections that place a vertex on its cell edge, 1 to 10
  int Threads = 0;     // 0: one per processor the process may use
  // Per-vertex colours (PLY only): the palette entry of the vertex's depth in the box, 254 on
  // the near face (the viewer's side) to 1 on the far face.
  bool Colours = false;
  ColorTable Palette{};
};

// What the mesh holds, as the program reports it.
struct MeshSummary {
  int Cells[3] = {0, 0, 0};  // the grid along x, y and z
  uint64_t Triangles = 0;
  uint64_t Vertices = 0;  // distinct corners (an STL file repeats them in every triangle)
  double Volume = 0.0;    // enclosed, in the box's units cubed
  bool HasVertices = false;
  Float3 Low{}, High{};  // the bounding box, in the file's coordinates
};

enum class MeshStatus {
  Written,    // the file is in place, whole
  Cancelled,  // nothing written
  Refused,    // bad input (settings, ending, parts): nothing written
  Failed,     // a file or memory failure: nothing written
};

struct MeshOutcome {
  MeshStatus Status = MeshStatus::Written;
  std::string Message;  // why, when not written
  int ErrorNumber = 0;  // of a failure: ENOMEM when memory ran out
  MeshSummary Summary;
};

// Watched by a long run: a cancel flag, looked at between rows of samples, and the layers of
// cells done of all, reported from the calling thread after each one.
// A run may work on a pool it is given (a caller that keeps one for its pictures) instead of one
// of its own of MeshSettings::Threads.
struct MeshRunControl {
  const std::atomic<bool>* Cancel = nullptr;
  std::function<void(int done, int total)> Progress;
  EvaluationPool* Pool = nullptr;
};

// The surface of the set within the view box, closed and oriented outward, in the format that
// the path's ending names (.stl, .ply, .obj). The file is written whole or not at all; its bytes
// depend on the record and settings only, not on the number of threads.
MeshOutcome ExportMesh(const ParameterRecord& record, const MeshSettings& settings,
                       const std::string& path, const MeshRunControl& control = {});

// Slab `slab` (0 to slabs - 1) of the grid cut across its longest edge, as a part file for
// JoinMeshParts, which makes of all the slabs' parts the bytes that ExportMesh writes.
MeshOutcome ExportMeshSlab(const ParameterRecord& record, const MeshSettings& settings,
                           MeshFormat format, int slab, int slabs, const std::string& partPath,
                           const MeshRunControl& control = {});

// Joins the parts of every slab of one mesh, in any order, into the file at `path`, whose ending
// must name the parts' format. Refuses parts of different meshes, formats or slab counts, a
// slab twice, a missing slab and damaged parts.
MeshOutcome JoinMeshParts(const std::vector<std::string>& partPaths, const std::string& path,
                          const MeshRunControl& control = {});

// The cost of a mesh before it is made: from trial runs on coarser grids, so roughly; exact for
// grids of at most kExactEstimateCells.
struct MeshEstimate {
  static constexpr int kExactEstimateCells = 96;
  int Cells[3] = {0, 0, 0};
  uint64_t Triangles = 0;
  uint64_t Vertices = 0;
  uint64_t FileBytes = 0;
  uint64_t MemoryBytes = 0;  // peak resident, roughly
  bool Exact = false;
};
bool EstimateMesh(const ParameterRecord& record, const MeshSettings& settings, MeshFormat format,
                  MeshEstimate& estimate, std::string& error);

}  // namespace vexalon
