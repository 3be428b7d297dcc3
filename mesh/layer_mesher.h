// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/indexed_image.h"
#include "mesh/mesh_format.h"
#include "mesh/mesh_grid.h"
#include "mesh/piece_run.h"
#include "mesh/wide_integer.h"

namespace vexalon {

class EvaluationPool;

// How the mesher writes what it finds.
struct MeshEncoding {
  MeshFormat Format = MeshFormat::Stl;
  // Faces as three signed 32-bit numbers counted from the slab's first vertex (part files);
  // otherwise in the format, numbered from the file's first vertex.
  bool SlabFaces = false;
  bool CountOnly = false;               // nothing encoded: an estimate's trial run
  const ColorTable* Colours = nullptr;  // per-vertex colours by depth
};

// The colour-table index of a vertex's depth: 254 on the box's near face to 1 on its far face.
int DepthIndex(const MeshGrid& grid, Tick3 tick);

// What one layer of cells adds to the file, in the file's order.
struct MeshLayer {
  std::vector<std::string> VertexChunks;
  std::vector<std::string> FaceChunks;
  uint64_t Vertices = 0;
  uint64_t Triangles = 0;
  WideInteger Volume6 = 0;  // six times the enclosed volume, in cubic ticks
  bool HasVertices = false;
  Float3 Low{}, High{};  // the bounds of this layer's vertices
};

// The surface of the grid's cells, one layer of cells at a time along the march axis. Layer L
// lies between the sample planes L - 1 and L; planes -1 and Cells[MarchAxis] are the outside
// layers that close the surface where the box cuts the set, so there are Cells[MarchAxis] + 1
// layers. A layer's vertices are those on its cells' edges along the march axis, then those
// filling loops from inside a cell, then those on its upper plane, each group in the plane's row
// order: the vertices on a layer's lower plane belong to the layer below.
class LayerMesher {
 public:
  LayerMesher(const MeshGrid& grid, const MeshEncoding& encoding, EvaluationPool& pool,
              const std::atomic<bool>* cancel);
  ~LayerMesher();

  int Layers() const { return grid_.Cells[grid_.MarchAxis] + 1; }

  // Prepares the layers from `first` on: the plane below it. False when cancelled.
  bool Begin(int first);
  // The next layer in two halves, so that the caller can write the previous layer while the
  // workers sample: StartLayer starts the sampling, FinishLayer does the rest. FinishLayer is
  // false when cancelled; the layer means nothing then.
  void StartLayer();
  bool FinishLayer(MeshLayer& layer);

  // The vertices on the plane below the first layer, and on the plane above the last one
  // finished, with a digest of those planes' samples: what two slabs that meet must agree on.
  uint64_t FirstPlaneVertices() const { return firstPlaneVertices_; }
  uint64_t FirstPlaneDigest() const { return firstPlaneDigest_; }
  uint64_t LastPlaneVertices() const;
  uint64_t LastPlaneDigest() const;

  struct Plane;
  struct Pieces;

 private:
  bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
  void SamplePlane(Plane& plane, int index);
  void FindPlaneVertices(Plane& plane);
  void CountPlaneRow(Plane& plane, int r);
  void PlacePlaneRows(Plane& plane);
  void FillPlaneRow(Plane& plane, int r);
  void CountRow(int j);
  void FillRow(int j);
  void CellRow(int j, int piece);
  int PieceRows(int rows) const;

  const MeshGrid& grid_;
  MeshEncoding encoding_;
  const std::atomic<bool>* cancel_;
  PieceRun run_;
  int width_, height_;  // plane storage: the points of a plane and the outside border
  int next_ = 0;        // the layer StartLayer begins
  int threads_;
  uint64_t base_ = 0;  // vertices of the slab's earlier layers
  uint64_t firstPlaneVertices_ = 0, firstPlaneDigest_ = 0;
  std::vector<Plane> planes_;  // [0] the lower plane, [1] the upper one
  std::unique_ptr<Pieces> pieces_;
};

}  // namespace vexalon
