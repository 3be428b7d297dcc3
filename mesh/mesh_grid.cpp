// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/mesh_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/store_single.h"
#include "engine/view_geometry.h"

namespace vexalon {

namespace {

float Single(double value) {
  return StoreSingle(value);
}

const char kAxisNames[] = "xyz";

float BoxMin(const ParameterRecord& r, int axis) {
  return axis == 0 ? r.MinX : axis == 1 ? r.MinY : r.MinZ;
}
float BoxMax(const ParameterRecord& r, int axis) {
  return axis == 0 ? r.MaxX : axis == 1 ? r.MaxY : r.MaxZ;
}

double EdgeLength(const ParameterRecord& r, int axis) {
  return double(BoxMax(r, axis)) - double(BoxMin(r, axis));
}

// The gap from the box's largest coordinate along an axis to the next single above it.
double SingleSpacing(const ParameterRecord& r, int axis) {
  const float largest = std::fmax(std::fabs(BoxMin(r, axis)), std::fabs(BoxMax(r, axis)));
  return double(std::nextafter(largest, INFINITY)) - double(largest);
}

bool CheckBox(const ParameterRecord& r, std::string& error) {
  for (int axis = 0; axis < 3; ++axis) {
    const float low = BoxMin(r, axis), high = BoxMax(r, axis);
    const std::string name(1, char(kAxisNames[axis] - 'a' + 'A'));
    if (!std::isfinite(low) || !std::isfinite(high)) {
      error = "the view box's Min" + name + " and Max" + name + " must be finite numbers";
      return false;
    }
    if (!(EdgeLength(r, axis) > 0.0)) {
      error = "the view box is empty along " + std::string(1, kAxisNames[axis]) + ": Max" + name +
              " must be greater than Min" + name;
      return false;
    }
  }
  return true;
}

// Two vertices a tick apart must get different single-precision coordinates: each tick spans at
// least two of the singles that the box's coordinates have there.
bool TicksAreDistinct(const MeshGrid& g, int tickBits) {
  for (int axis = 0; axis < 3; ++axis) {
    const double tick =
        EdgeLength(g.Record, axis) / (double(g.Cells[axis]) * double(1 << tickBits));
    if (!(tick >= 2.0 * SingleSpacing(g.Record, axis))) return false;
  }
  return true;
}

}  // namespace

bool MakeMeshGrid(const ParameterRecord& record, int cells, int refinement, MeshGrid& grid,
                  std::string& error) {
  if (cells < MeshGrid::kMinCells || cells > MeshGrid::kMaxCells) {
    error = "the grid must have " + std::to_string(MeshGrid::kMinCells) + " to " +
            std::to_string(MeshGrid::kMaxCells) + " cells along the box's longest edge, not " +
            std::to_string(cells);
    return false;
  }
  if (refinement < MeshGrid::kMinRefinement || refinement > MeshGrid::kMaxRefinement) {
    error = "the vertices' refinement must be " + std::to_string(MeshGrid::kMinRefinement) +
            " to " + std::to_string(MeshGrid::kMaxRefinement) + " bisections, not " +
            std::to_string(refinement);
    return false;
  }
  if (!CheckBox(record, error)) return false;

  MeshGrid g{};
  g.Record = record;
  double longest = 0.0;
  g.MarchAxis = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (EdgeLength(record, axis) > longest) {
      longest = EdgeLength(record, axis);
      g.MarchAxis = axis;
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    const double share = double(cells) * EdgeLength(record, axis) / longest + 0.5;
    g.Cells[axis] = axis == g.MarchAxis ? cells : std::max(1, int(share));
  }
  g.PlaneAxes[0] = (g.MarchAxis + 1) % 3;
  g.PlaneAxes[1] = (g.MarchAxis + 2) % 3;

  g.Refinement = refinement;
  while (g.Refinement >= MeshGrid::kMinRefinement && !TicksAreDistinct(g, g.Refinement + 1)) {
    --g.Refinement;
  }
  if (g.Refinement < MeshGrid::kMinRefinement) {
    error = "a grid of " + std::to_string(cells) +
            " cells is finer than single-precision coordinates can resolve in this view box";
    return false;
  }
  g.TickBits = g.Refinement + 1;

  // The cells' steps are those of rays through a picture of Cells[0] x Cells[1] pixels and
  // Cells[2] coarse steps: the box turned by the same formulas.
  ParameterRecord cut = record;
  cut.Step = uint16_t(g.Cells[2]);
  cut.FineStep = 1;
  g.Context = {ComputeViewGeometry(cut, g.Cells[0], g.Cells[1]), record, record};
  grid = g;
  return true;
}

Vec3 SamplePoint(const MeshGrid& grid, int64_t tx, int64_t ty, int64_t tz) {
  const ViewGeometry& g = grid.Context.Geometry;
  // A power of two: multiplying by its inverse is exact, and cheaper than dividing.
  const double perTick = 1.0 / double(grid.TicksPerCell());
  const double u = double(tx) * perTick, v = double(ty) * perTick, w = double(tz) * perTick;
  return {Single(double(g.Origin.x) + u * g.PixelStep.x + v * g.RowStep.x + w * g.RayStep.x),
          Single(double(g.Origin.y) + u * g.PixelStep.y + v * g.RowStep.y + w * g.RayStep.y),
          Single(double(g.Origin.z) + u * g.PixelStep.z + v * g.RowStep.z + w * g.RayStep.z)};
}

bool InSet(const MeshGrid& grid, Vec3 p) {
  return IterateOrbit(grid.Context, p.x, p.y, p.z) <= 2.0f;
}

Float3 ViewPosition(const MeshGrid& grid, Tick3 t) {
  const double ticks = double(grid.TicksPerCell());
  const ParameterRecord& r = grid.Record;
  const auto along = [&](int axis, int32_t tick) {
    return Single(double(BoxMin(r, axis)) +
                  double(tick) * EdgeLength(r, axis) / (double(grid.Cells[axis]) * ticks));
  };
  return {along(0, t.x), along(1, t.y), -along(2, t.z)};
}

}  // namespace vexalon
