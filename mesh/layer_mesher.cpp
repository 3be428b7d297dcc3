// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/layer_mesher.h"

#include <algorithm>

#include "engine/evaluation_pool.h"
#include "mesh/byte_digest.h"
#include "mesh/cube_loops.h"

namespace vexalon {

namespace {

// Where a loop's point lies: on an edge of a plane (the lower or upper plane of the layer), on
// an edge along the march axis, or inside a cell.
enum VertexKind { kLower, kUpper, kCross, kCentre };

struct PieceSummary {
  uint64_t Triangles = 0;
  WideInteger Volume6 = 0;
  bool HasVertices = false;
  Float3 Low{}, High{};

  void Take(Float3 p) {
    if (!HasVertices) {
      Low = High = p;
      HasVertices = true;
      return;
    }
    Low = {std::min(Low.x, p.x), std::min(Low.y, p.y), std::min(Low.z, p.z)};
    High = {std::max(High.x, p.x), std::max(High.y, p.y), std::max(High.z, p.z)};
  }
  void Take(const PieceSummary& s) {
    Triangles += s.Triangles;
    Volume6 += s.Volume6;
    if (s.HasVertices) {
      Take(s.Low);
      Take(s.High);
    }
  }
};

uint64_t Digest(const std::vector<uint8_t>& bytes) {
  return DigestBytes(kByteDigestStart, bytes.data(), bytes.size());
}

// Six times the signed volume of the tetrahedron from the origin to the triangle.
WideInteger VolumeTerm(Tick3 a, Tick3 b, Tick3 c) {
  const int64_t x = int64_t(b.y) * c.z - int64_t(b.z) * c.y;
  const int64_t y = int64_t(b.z) * c.x - int64_t(b.x) * c.z;
  const int64_t z = int64_t(b.x) * c.y - int64_t(b.y) * c.x;
  return WideInteger(a.x) * x + WideInteger(a.y) * y + WideInteger(a.z) * z;
}

int64_t SquaredDistance(Tick3 a, Tick3 b) {
  const int64_t x = int64_t(a.x) - b.x, y = int64_t(a.y) - b.y, z = int64_t(a.z) - b.z;
  return x * x + y * y + z * z;
}

void AppendI32(std::string& out, int64_t value) {
  const uint32_t v = uint32_t(int32_t(value));
  const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(bytes, 4);
}

}  // namespace

int DepthIndex(const MeshGrid& grid, Tick3 tick) {
  const int64_t depth = int64_t(grid.Cells[2]) * grid.TicksPerCell();
  return int(254 - 253 * int64_t(tick.z) / depth);
}

struct LayerMesher::Plane {
  int Index = -1;  // along the march axis
  std::vector<uint8_t> Inside;
  // The vertex on the edge from a point to the next one along a and along b, where it crosses.
  std::vector<int32_t> EdgeA, EdgeB;
  std::vector<Tick3> Ticks;
  std::vector<Float3> Positions;
  std::vector<uint32_t> RowCount, RowBase;
  uint64_t Count = 0;
};

struct LayerMesher::Pieces {
  std::vector<uint8_t> Corners;  // a cell's inside corners, at its lowest point
  std::vector<int32_t> CrossEdge;
  std::vector<Tick3> CrossTicks;
  std::vector<Float3> CrossPositions;
  std::vector<uint32_t> CrossCount, CrossBase, CentreCount, CentreBase;
  uint64_t CrossTotal = 0, CentreTotal = 0;
  int Count = 0, Rows = 0;  // pieces of rows
  std::vector<std::string> CrossBytes, UpperBytes, CentreBytes, FaceBytes;
  std::vector<PieceSummary> Summary;
};

namespace {

struct LoopPoint {
  int64_t Number;  // from the slab's first vertex
  Tick3 Tick;
  Float3 Position;
};

// The lattice position of local coordinates (a, b along the planes, c along the march axis).
Tick3 Lattice(const MeshGrid& g, int64_t a, int64_t b, int64_t c) {
  int32_t t[3];
  t[g.PlaneAxes[0]] = int32_t(a);
  t[g.PlaneAxes[1]] = int32_t(b);
  t[g.MarchAxis] = int32_t(c);
  return {t[0], t[1], t[2]};
}

int64_t Local(const MeshGrid& g, Tick3 t, int axis) {
  const int32_t xyz[3] = {t.x, t.y, t.z};
  return xyz[axis == 2 ? g.MarchAxis : g.PlaneAxes[axis]];
}

}  // namespace

LayerMesher::LayerMesher(const MeshGrid& grid, const MeshEncoding& encoding, EvaluationPool& pool,
                         const std::atomic<bool>* cancel)
    : grid_(grid),
      encoding_(encoding),
      cancel_(cancel),
      run_(pool),
      width_(grid.Cells[grid.PlaneAxes[0]] + 2),
      height_(grid.Cells[grid.PlaneAxes[1]] + 2),
      threads_(pool.Threads()),
      planes_(2),
      pieces_(std::make_unique<Pieces>()) {
  const std::size_t points = std::size_t(width_) * std::size_t(height_);
  for (Plane& plane : planes_) {
    plane.Inside.assign(points, 0);
    plane.EdgeA.assign(points, -1);
    plane.EdgeB.assign(points, -1);
    plane.RowCount.assign(std::size_t(height_ - 1), 0);
    plane.RowBase.assign(std::size_t(height_ - 1), 0);
  }
  Pieces& p = *pieces_;
  p.Corners.assign(points, 0);
  p.CrossEdge.assign(points, -1);
  for (auto* rows : {&p.CrossCount, &p.CrossBase, &p.CentreCount, &p.CentreBase}) {
    rows->assign(std::size_t(height_ - 1), 0);
  }
  p.Rows = PieceRows(height_ - 1);
  p.Count = (height_ - 1 + p.Rows - 1) / p.Rows;
}

LayerMesher::~LayerMesher() = default;

int LayerMesher::PieceRows(int rows) const {
  const int pieces = std::max(1, threads_ * 6);
  return std::max(1, (rows + pieces - 1) / pieces);
}

void LayerMesher::SamplePlane(Plane& plane, int index) {
  plane.Index = index;
  const int na = width_ - 2, nb = height_ - 2;
  if (index < 0 || index >= grid_.Cells[grid_.MarchAxis]) {
    std::fill(plane.Inside.begin(), plane.Inside.end(), uint8_t(0));
    return;
  }
  const int64_t ticks = grid_.TicksPerCell(), half = ticks / 2;
  const int rows = PieceRows(nb);
  run_.Start((nb + rows - 1) / rows, [this, &plane, na, nb, rows, ticks, half](int piece) {
    for (int j = piece * rows; j < std::min(nb, (piece + 1) * rows); ++j) {
      if (Cancelled()) return;
      uint8_t* row = plane.Inside.data() + std::size_t(j + 1) * std::size_t(width_) + 1;
      for (int i = 0; i < na; ++i) {
        const Tick3 t =
            Lattice(grid_, i * ticks + half, j * ticks + half, plane.Index * ticks + half);
        row[i] = InSet(grid_, SamplePoint(grid_, t.x, t.y, t.z)) ? 1 : 0;
      }
    }
  });
}

bool LayerMesher::Begin(int first) {
  next_ = first;
  base_ = 0;
  Plane& lower = planes_[0];
  SamplePlane(lower, first - 1);
  run_.Wait();
  if (Cancelled()) return false;
  FindPlaneVertices(lower);
  firstPlaneVertices_ = lower.Count;
  firstPlaneDigest_ = Digest(lower.Inside);
  return !Cancelled();
}

uint64_t LayerMesher::LastPlaneVertices() const {
  return planes_[0].Count;
}

uint64_t LayerMesher::LastPlaneDigest() const {
  return Digest(planes_[0].Inside);
}

namespace {

// The vertex on the edge from the point at local ticks `start` one cell along `axis`: the
// middle of an edge to the outside layer, otherwise where bisection with the classic test
// narrows the crossing down to two ticks.
Tick3 EdgeVertex(const MeshGrid& g, const int64_t start[3], int axis, bool lowInside,
                 bool toOutsideLayer) {
  const int64_t ticks = g.TicksPerCell();
  int64_t low = 0, high = ticks;
  int64_t p[3] = {start[0], start[1], start[2]};
  if (!toOutsideLayer) {
    for (int step = 0; step < g.Refinement; ++step) {
      const int64_t middle = (low + high) / 2;
      p[axis] = start[axis] + middle;
      const Tick3 t = Lattice(g, p[0], p[1], p[2]);
      const bool inside = InSet(g, SamplePoint(g, t.x, t.y, t.z));
      (inside == lowInside ? low : high) = middle;
    }
  }
  p[axis] = start[axis] + (low + high) / 2;
  return Lattice(g, p[0], p[1], p[2]);
}

}  // namespace

// The plane's vertices row by row: first the number of crossed edges of every row, then their
// places, then the vertices themselves.
void LayerMesher::FindPlaneVertices(Plane& plane) {
  const int rows = height_ - 1, perPiece = pieces_->Rows;
  run_.Run(pieces_->Count, [&](int piece) {
    for (int r = piece * perPiece; r < std::min(rows, (piece + 1) * perPiece); ++r) {
      CountPlaneRow(plane, r);
    }
  });
  PlacePlaneRows(plane);
  run_.Run(pieces_->Count, [&](int piece) {
    for (int r = piece * perPiece; r < std::min(rows, (piece + 1) * perPiece); ++r) {
      if (Cancelled()) return;
      FillPlaneRow(plane, r);
    }
  });
}

void LayerMesher::CountPlaneRow(Plane& plane, int r) {
  const int na = width_ - 2;
  const uint8_t* row = &plane.Inside[std::size_t(r) * std::size_t(width_)];
  const uint8_t* next = row + width_;
  uint32_t count = 0;
  for (int n = 0; n <= na; ++n) count += (row[n] != row[n + 1]) + (row[n] != next[n]);
  plane.RowCount[std::size_t(r)] = count;
}

void LayerMesher::PlacePlaneRows(Plane& plane) {
  uint64_t total = 0;
  for (std::size_t r = 0; r < plane.RowCount.size(); ++r) {
    plane.RowBase[r] = uint32_t(total);
    total += plane.RowCount[r];
  }
  plane.Count = total;
  plane.Ticks.resize(total);
  plane.Positions.resize(total);
}

void LayerMesher::FillPlaneRow(Plane& plane, int r) {
  const int j = r - 1, na = width_ - 2, nb = height_ - 2;
  const int64_t ticks = grid_.TicksPerCell(), half = ticks / 2;
  const auto at = [this](int i, int jj) {
    return std::size_t(i + 1) + std::size_t(jj + 1) * width_;
  };
  uint32_t id = plane.RowBase[std::size_t(r)];
  for (int i = -1; i < na; ++i) {
    const std::size_t here = at(i, j);
    const bool inside = plane.Inside[here] != 0;
    const int64_t start[3] = {i * ticks + half, j * ticks + half, plane.Index * ticks + half};
    if (inside != (plane.Inside[at(i + 1, j)] != 0)) {
      plane.EdgeA[here] = int32_t(id);
      plane.Ticks[id] = EdgeVertex(grid_, start, 0, inside, i < 0 || i + 1 >= na);
      plane.Positions[id] = ViewPosition(grid_, plane.Ticks[id]);
      ++id;
    }
    if (inside != (plane.Inside[at(i, j + 1)] != 0)) {
      plane.EdgeB[here] = int32_t(id);
      plane.Ticks[id] = EdgeVertex(grid_, start, 1, inside, j < 0 || j + 1 >= nb);
      plane.Positions[id] = ViewPosition(grid_, plane.Ticks[id]);
      ++id;
    }
  }
}

void LayerMesher::StartLayer() {
  SamplePlane(planes_[1], next_);
}

void LayerMesher::CountRow(int j) {
  const Plane& lower = planes_[0];
  const Plane& upper = planes_[1];
  Pieces& p = *pieces_;
  const int na = width_ - 2, nb = height_ - 2;
  const auto at = [this](int i, int jj) {
    return std::size_t(i + 1) + std::size_t(jj + 1) * width_;
  };
  uint32_t cross = 0, centres = 0;
  if (j >= 0) {
    for (int i = 0; i < na; ++i) cross += lower.Inside[at(i, j)] != upper.Inside[at(i, j)];
  }
  if (j < nb) {
    // A column of the cell's corners, one bit each at (b, c) = (0, 0), (1, 0), (0, 1), (1, 1)
    // in the pattern's bit order; a cell's corners are its two columns side by side.
    const uint8_t* low0 = &lower.Inside[at(-1, j)];
    const uint8_t* low1 = &lower.Inside[at(-1, j + 1)];
    const uint8_t* up0 = &upper.Inside[at(-1, j)];
    const uint8_t* up1 = &upper.Inside[at(-1, j + 1)];
    uint8_t* corners = &p.Corners[at(-1, j)];
    const auto column = [&](int n) { return low0[n] | low1[n] << 2 | up0[n] << 4 | up1[n] << 6; };
    int left = column(0);
    for (int n = 0; n <= na; ++n) {
      const int right = column(n + 1);
      const int cell = left | right << 1;
      corners[n] = uint8_t(cell);
      if (cell != 0 && cell != 255) centres += CubePatternOf(cell).Centres;
      left = right;
    }
  }
  p.CrossCount[std::size_t(j + 1)] = cross;
  p.CentreCount[std::size_t(j + 1)] = centres;
}

void LayerMesher::FillRow(int j) {
  if (j < 0) return;
  const Plane& lower = planes_[0];
  const Plane& upper = planes_[1];
  Pieces& p = *pieces_;
  const int na = width_ - 2;
  const int64_t ticks = grid_.TicksPerCell(), half = ticks / 2;
  const bool toOutside = lower.Index < 0 || upper.Index >= grid_.Cells[grid_.MarchAxis];
  uint32_t id = p.CrossBase[std::size_t(j + 1)];
  for (int i = 0; i < na; ++i) {
    const std::size_t here = std::size_t(i + 1) + std::size_t(j + 1) * width_;
    const bool inside = lower.Inside[here] != 0;
    if (inside == (upper.Inside[here] != 0)) continue;
    const int64_t start[3] = {i * ticks + half, j * ticks + half, lower.Index * ticks + half};
    p.CrossEdge[here] = int32_t(id);
    p.CrossTicks[id] = EdgeVertex(grid_, start, 2, inside, toOutside);
    p.CrossPositions[id] = ViewPosition(grid_, p.CrossTicks[id]);
    ++id;
  }
}

bool LayerMesher::FinishLayer(MeshLayer& layer) {
  run_.Wait();
  if (Cancelled()) return false;
  Plane& upper = planes_[1];
  Pieces& p = *pieces_;
  const int rows = height_ - 1;

  // The counts of the upper plane's vertices and of the layer's others, row by row; then their
  // places; then the vertices; then the cells.
  run_.Run(p.Count, [this, rows, &upper](int piece) {
    for (int r = piece * pieces_->Rows; r < std::min(rows, (piece + 1) * pieces_->Rows); ++r) {
      CountPlaneRow(upper, r);
      CountRow(r - 1);
    }
  });
  PlacePlaneRows(upper);
  if (Cancelled()) return false;
  p.CrossTotal = p.CentreTotal = 0;
  for (int r = 0; r < rows; ++r) {
    p.CrossBase[std::size_t(r)] = uint32_t(p.CrossTotal);
    p.CentreBase[std::size_t(r)] = uint32_t(p.CentreTotal);
    p.CrossTotal += p.CrossCount[std::size_t(r)];
    p.CentreTotal += p.CentreCount[std::size_t(r)];
  }
  p.CrossTicks.resize(p.CrossTotal);
  p.CrossPositions.resize(p.CrossTotal);
  for (auto* bytes : {&p.CrossBytes, &p.UpperBytes, &p.CentreBytes, &p.FaceBytes}) {
    bytes->assign(std::size_t(p.Count), std::string());
  }
  p.Summary.assign(std::size_t(p.Count), PieceSummary());

  run_.Run(p.Count, [this, rows, &upper](int piece) {
    for (int r = piece * pieces_->Rows; r < std::min(rows, (piece + 1) * pieces_->Rows); ++r) {
      if (Cancelled()) return;
      FillPlaneRow(upper, r);
      FillRow(r - 1);
    }
  });
  if (Cancelled()) return false;
  run_.Run(p.Count, [this, rows](int piece) {
    for (int r = piece * pieces_->Rows; r < std::min(rows, (piece + 1) * pieces_->Rows); ++r) {
      if (Cancelled()) return;
      CellRow(r - 1, piece);
    }
  });
  if (Cancelled()) return false;

  // The vertices in the layer's order, written by the pieces of rows that found them.
  layer = MeshLayer();
  PieceSummary summary;
  for (std::size_t n = 0; n < p.Summary.size(); ++n) summary.Take(p.Summary[n]);
  for (auto* bytes : {&p.CrossBytes, &p.CentreBytes, &p.UpperBytes}) {
    for (std::string& chunk : *bytes) layer.VertexChunks.push_back(std::move(chunk));
  }
  for (std::string& chunk : p.FaceBytes) layer.FaceChunks.push_back(std::move(chunk));
  layer.Vertices = p.CrossTotal + p.CentreTotal + upper.Count;
  layer.Triangles = summary.Triangles;
  layer.Volume6 = summary.Volume6;
  layer.HasVertices = summary.HasVertices;
  layer.Low = summary.Low;
  layer.High = summary.High;

  base_ += layer.Vertices;
  std::swap(planes_[0], planes_[1]);
  ++next_;
  return true;
}

void LayerMesher::CellRow(int j, int piece) {
  const int na = width_ - 2, nb = height_ - 2;
  const Plane& lower = planes_[0];
  const Plane& upper = planes_[1];
  Pieces& p = *pieces_;
  PieceSummary& summary = p.Summary[std::size_t(piece)];
  const bool vertexBytes = !encoding_.CountOnly && MeshFormatInfo(encoding_.Format).HasVertices;
  const auto addVertex = [&](std::string& bytes, Tick3 t, Float3 position) {
    summary.Take(position);
    if (!vertexBytes) return;
    const Rgb* colour = encoding_.Colours ? &(*encoding_.Colours)[DepthIndex(grid_, t)] : nullptr;
    AppendMeshVertex(bytes, encoding_.Format, position, colour);
  };

  // The vertices this row's pieces found on the layer's edges go first.
  if (j >= 0) {
    for (uint32_t id = p.CrossBase[std::size_t(j + 1)], end = id + p.CrossCount[std::size_t(j + 1)];
         id < end; ++id) {
      addVertex(p.CrossBytes[std::size_t(piece)], p.CrossTicks[id], p.CrossPositions[id]);
    }
  }
  for (uint32_t id = upper.RowBase[std::size_t(j + 1)],
                end = id + upper.RowCount[std::size_t(j + 1)];
       id < end; ++id) {
    addVertex(p.UpperBytes[std::size_t(piece)], upper.Ticks[id], upper.Positions[id]);
  }
  if (j >= nb) return;

  const int64_t lowerStart = int64_t(base_) - int64_t(lower.Count);
  const int64_t crossStart = int64_t(base_);
  const int64_t centreStart = crossStart + int64_t(p.CrossTotal);
  const int64_t upperStart = centreStart + int64_t(p.CentreTotal);
  uint32_t centre = p.CentreBase[std::size_t(j + 1)];
  const int64_t ticks = grid_.TicksPerCell(), half = ticks / 2;
  const int64_t limit[3] = {int64_t(na) * ticks, int64_t(nb) * ticks,
                            int64_t(grid_.Cells[grid_.MarchAxis]) * ticks};

  std::string& faces = p.FaceBytes[std::size_t(piece)];
  const auto emit = [&](const LoopPoint& a, const LoopPoint& b, const LoopPoint& c) {
    ++summary.Triangles;
    summary.Volume6 += VolumeTerm(a.Tick, b.Tick, c.Tick);
    if (encoding_.CountOnly) return;
    // The loops turn counterclockwise in the lattice's frame; negating z mirrors it, so the
    // file's triangles turn the other way to keep their normals outward.
    if (encoding_.Format == MeshFormat::Stl) {
      AppendStlTriangle(faces, a.Position, c.Position, b.Position);
    } else if (encoding_.SlabFaces) {
      AppendI32(faces, a.Number);
      AppendI32(faces, c.Number);
      AppendI32(faces, b.Number);
    } else {
      AppendMeshFace(faces, encoding_.Format, uint64_t(a.Number), uint64_t(c.Number),
                     uint64_t(b.Number));
    }
  };

  for (int i = -1; i < na; ++i) {
    const int corners = p.Corners[std::size_t(i + 1) + std::size_t(j + 1) * width_];
    if (corners == 0 || corners == 255) continue;
    const CubePattern& pattern = CubePatternOf(corners);
    for (int l = 0; l < pattern.Loops; ++l) {
      const CubeLoop& loop = pattern.Loop[l];
      LoopPoint points[12];
      for (int k = 0; k < loop.Size; ++k) {
        const int corner = CubeEdgeCorner(loop.Edges[k]), axis = CubeEdgeAxis(loop.Edges[k]);
        const int da = corner & 1, db = corner >> 1 & 1, dc = corner >> 2 & 1;
        const std::size_t at =
            std::size_t(i + da + 1) + std::size_t(j + db + 1) * std::size_t(width_);
        if (axis == 2) {
          const uint32_t id = uint32_t(p.CrossEdge[at]);
          points[k] = {crossStart + id, p.CrossTicks[id], p.CrossPositions[id]};
        } else {
          const Plane& plane = dc ? upper : lower;
          const uint32_t id = uint32_t(axis == 0 ? plane.EdgeA[at] : plane.EdgeB[at]);
          points[k] = {(dc ? upperStart : lowerStart) + id, plane.Ticks[id], plane.Positions[id]};
        }
      }
      const int m = loop.Size;
      if (m == 3) {
        emit(points[0], points[1], points[2]);
      } else if (!loop.CrossesFaceTwice) {
        // A fan from the point whose diagonals are shortest; every diagonal then runs through
        // the cube, shared by no other cube's triangles.
        int apex = 0;
        int64_t best = -1;
        for (int r = 0; r < m; ++r) {
          int64_t length = 0;
          for (int k = 2; k <= m - 2; ++k)
            length += SquaredDistance(points[r].Tick, points[(r + k) % m].Tick);
          if (best < 0 || length < best) {
            best = length;
            apex = r;
          }
        }
        for (int k = 1; k <= m - 2; ++k) {
          emit(points[apex], points[(apex + k) % m], points[(apex + k + 1) % m]);
        }
      } else {
        // A loop that meets a face twice is filled from a point strictly inside the cube, off
        // every face, so that no triangle edge lies in the face that the neighbour shares.
        int64_t sum[3] = {0, 0, 0};
        for (int k = 0; k < m; ++k) {
          for (int axis = 0; axis < 3; ++axis) sum[axis] += Local(grid_, points[k].Tick, axis);
        }
        int64_t local[3];
        const int64_t cellStart[3] = {i * ticks + half, j * ticks + half,
                                      lower.Index * ticks + half};
        for (int axis = 0; axis < 3; ++axis) {
          const int64_t low = std::max<int64_t>(cellStart[axis], 0) + 1;
          const int64_t high = std::min<int64_t>(cellStart[axis] + ticks, limit[axis]) - 1;
          local[axis] = std::min(high, std::max(low, sum[axis] / m));
        }
        LoopPoint middle;
        middle.Tick = Lattice(grid_, local[0], local[1], local[2]);
        middle.Position = ViewPosition(grid_, middle.Tick);
        middle.Number = centreStart + centre++;
        addVertex(p.CentreBytes[std::size_t(piece)], middle.Tick, middle.Position);
        for (int k = 0; k < m; ++k) emit(middle, points[k], points[(k + 1) % m]);
      }
    }
  }
}

}  // namespace vexalon
