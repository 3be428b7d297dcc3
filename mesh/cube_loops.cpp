// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/cube_loops.h"

#include <array>
#include <stdexcept>

namespace vexalon {

namespace {

struct EdgeTable {
  int Corner[kCubeEdges];
  int Axis[kCubeEdges];
  int Id[8][3];  // the edge from a corner along an axis, -1 where it leaves the cube

  EdgeTable() {
    int edge = 0;
    for (int axis = 0; axis < 3; ++axis) {
      for (int corner = 0; corner < 8; ++corner) {
        Id[corner][axis] = -1;
        if (corner & (1 << axis)) continue;
        Corner[edge] = corner;
        Axis[edge] = axis;
        Id[corner][axis] = edge++;
      }
    }
  }
};

const EdgeTable& Edges() {
  static const EdgeTable table;
  return table;
}

int EdgeBetween(int p, int q) {
  const int low = p < q ? p : q;
  const int bit = p ^ q;
  return Edges().Id[low][bit == 1 ? 0 : bit == 2 ? 1 : 2];
}

// The four corners of a face, counterclockwise seen from outside the cube: the face normal to
// `axis` on side `side`, with (axis + 1, axis + 2, axis) a right-handed frame.
std::array<int, 4> FaceCorners(int axis, int side) {
  const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), base = side << axis;
  std::array<int, 4> ccw = {base, base | u, base | u | v, base | v};
  if (side == 0) return {ccw[0], ccw[3], ccw[2], ccw[1]};
  return ccw;
}

// The join leaving each crossed edge, and the face it lies on. Walking a face counterclockwise,
// a join runs from a crossing into the inside to a crossing out of it, so that the surface's
// loops come out counterclockwise seen from outside the set.
struct Joins {
  int Next[kCubeEdges];
  int Face[kCubeEdges];
};

Joins JoinsOf(int inside) {
  Joins joins;
  for (int e = 0; e < kCubeEdges; ++e) joins.Next[e] = joins.Face[e] = -1;
  const auto in = [inside](int corner) { return (inside >> corner & 1) != 0; };
  for (int face = 0; face < 6; ++face) {
    const std::array<int, 4> c = FaceCorners(face / 2, face % 2);
    int into[4], outOf[4], intos = 0, outs = 0;
    for (int n = 0; n < 4; ++n) {
      const int p = c[n], q = c[(n + 1) % 4];
      if (in(p) == in(q)) continue;
      (in(q) ? into[intos++] : outOf[outs++]) = n;
    }
    for (int k = 0; k < intos; ++k) {
      const int n = into[k];
      // Two crossings: one join. Four (inside corners diagonal): the join cuts off the outside
      // corner at the start of this crossing's edge, so that the inside corners stay joined.
      const int m = intos == 1 ? outOf[0] : (n + 3) % 4;
      const int from = EdgeBetween(c[n], c[(n + 1) % 4]);
      joins.Next[from] = EdgeBetween(c[m], c[(m + 1) % 4]);
      joins.Face[from] = face;
    }
  }
  return joins;
}

CubePattern PatternOf(int inside) {
  const Joins joins = JoinsOf(inside);
  CubePattern pattern{};
  bool seen[kCubeEdges] = {};
  for (int start = 0; start < kCubeEdges; ++start) {
    if (joins.Next[start] < 0 || seen[start]) continue;
    if (pattern.Loops == 4) throw std::logic_error("a cube holds more than four loops");
    CubeLoop& loop = pattern.Loop[pattern.Loops++];
    int facesUsed = 0;
    for (int e = start; !seen[e]; e = joins.Next[e]) {
      seen[e] = true;
      loop.Edges[loop.Size++] = uint8_t(e);
      if (facesUsed & (1 << joins.Face[e])) loop.CrossesFaceTwice = true;
      facesUsed |= 1 << joins.Face[e];
    }
    if (loop.CrossesFaceTwice) ++pattern.Centres;
  }
  return pattern;
}

struct PatternTable {
  CubePattern Pattern[256];
  PatternTable() {
    for (int inside = 0; inside < 256; ++inside) Pattern[inside] = PatternOf(inside);
  }
};

}  // namespace

int CubeEdgeCorner(int edge) {
  return Edges().Corner[edge];
}

int CubeEdgeAxis(int edge) {
  return Edges().Axis[edge];
}

const CubePattern& CubePatternOf(int insideCorners) {
  static const PatternTable table;
  return table.Pattern[insideCorners & 255];
}

}  // namespace vexalon
