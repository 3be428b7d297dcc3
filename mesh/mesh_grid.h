// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "engine/parameter_record.h"
#include "engine/pixel_evaluator.h"

namespace vexalon {

// A position on the mesh's lattice: ticks along x, y and z from the box's lower faces. A cell is
// 2^TickBits ticks wide; sample points sit at cell centres, vertices anywhere on the lattice.
struct Tick3 {
  int32_t x, y, z;
};

// The sampling grid over the view box: one sample at the centre of every cell, the longest edge
// cut into the requested number of cells and the others in proportion. The set is tested where
// the classic renderer tests it: the box turned by the record's angles as the rays are.
struct MeshGrid {
  static constexpr int kMinCells = 2;
  static constexpr int kMaxCells = 8192;
  static constexpr int kMinRefinement = 1;
  static constexpr int kMaxRefinement = 10;

  ParameterRecord Record;
  EvaluationContext Context;  // the turned box cut into Cells[0] x Cells[1] x Cells[2] cells
  int Cells[3];               // along x, y, z
  int MarchAxis;              // the longest edge: layers of cells follow each other along it
  int PlaneAxes[2];           // the other two, so that (PlaneAxes, MarchAxis) is right-handed
  int Refinement;             // bisections of a vertex's cell edge
  int TickBits;               // Refinement + 1

  int64_t TicksPerCell() const { return int64_t(1) << TickBits; }
};

// The grid of `cells` cells along the box's longest edge; false with a message for a box that is
// empty or not finite, a cell count outside 2..8192 or a refinement outside 1..10. Refinement is
// lowered where the box's single-precision coordinates cannot tell its ticks apart; a grid too
// fine for them even unrefined is refused.
bool MakeMeshGrid(const ParameterRecord& record, int cells, int refinement, MeshGrid& grid,
                  std::string& error);

// The point of the turned box that the lattice position stands for.
Vec3 SamplePoint(const MeshGrid& grid, int64_t tx, int64_t ty, int64_t tz);

// The classic test: the orbit's squared norm at most 2.0, as the renderer's march takes a hit.
bool InSet(const MeshGrid& grid, Vec3 point);

// A lattice position in view space with z negated (x right, y up, z toward the viewer).
struct Float3 {
  float x, y, z;
};
Float3 ViewPosition(const MeshGrid& grid, Tick3 tick);

}  // namespace vexalon
