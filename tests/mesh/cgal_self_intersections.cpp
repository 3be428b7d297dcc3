// SPDX-License-Identifier: GPL-3.0-or-later
// CGAL's look at mesh files (any format it reads: STL, PLY, OBJ): for each, the faces, whether
// the surface is closed and oriented outward, and how many pairs of its triangles intersect.
// Exits 1 when a file is unreadable, open, inward or self-intersecting. Built and run by
// tests/mesh/cgal_check.sh.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <iostream>
#include <utility>
#include <vector>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

int main(int argc, char** argv) {
  int status = 0;
  for (int n = 1; n < argc; ++n) {
    Mesh mesh;
    if (!PMP::IO::read_polygon_mesh(argv[n], mesh)) {
      std::cout << argv[n] << ": unreadable\n";
      status = 1;
      continue;
    }
    std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> pairs;
    PMP::self_intersections(faces(mesh), mesh, std::back_inserter(pairs));
    const bool closed = CGAL::is_closed(mesh);
    const bool outward = closed && PMP::is_outward_oriented(mesh);
    std::cout << argv[n] << ": " << num_faces(mesh) << " faces, " << (closed ? "closed" : "open")
              << ", " << (outward ? "outward" : "not outward") << ", " << pairs.size()
              << " intersecting pairs\n";
    if (!closed || !outward || !pairs.empty()) status = 1;
  }
  return status;
}
