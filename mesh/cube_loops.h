// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// A cube of the grid in its own frame (a, b, c): corner n at (n & 1, n >> 1 & 1, n >> 2 & 1).
// Edge e runs from corner CubeEdgeCorner(e) one step along CubeEdgeAxis(e).
constexpr int kCubeEdges = 12;
int CubeEdgeCorner(int edge);
int CubeEdgeAxis(int edge);

// Where the surface crosses a cube's faces, for one pattern of inside corners. On each face the
// crossing points are joined in pairs; a face whose inside corners lie diagonally keeps them
// joined, cutting off its outside corners, so that the two cubes sharing the face agree. The
// joins chain into closed loops, each one piece of surface within the cube, its points in
// counterclockwise order seen from outside the set.
struct CubeLoop {
  uint8_t Size;           // 3 to 12 points
  bool CrossesFaceTwice;  // a face holds two of its joins: fill it from a point inside the cube
  uint8_t Edges[12];      // the cube edges of its points, in order
};

struct CubePattern {
  uint8_t Loops;
  uint8_t Centres;  // loops that cross a face twice
  CubeLoop Loop[4];
};

// The pattern for a mask of inside corners (bit n: corner n inside).
const CubePattern& CubePatternOf(int insideCorners);

}  // namespace vexalon
