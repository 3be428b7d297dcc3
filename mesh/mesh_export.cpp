// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/mesh_export.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/file_io.h"
#include "common/usable_cpus.h"
#include "engine/evaluation_pool.h"
#include "mesh/byte_digest.h"
#include "mesh/layer_mesher.h"
#include "mesh/mesh_part.h"
#include "mesh/spool_file.h"

namespace vexalon {

namespace {

// What a run over some layers found, besides the bytes it wrote.
struct LayersFound {
  uint64_t Vertices = 0, Triangles = 0;
  WideInteger Volume6 = 0;
  bool HasVertices = false;
  Float3 Low{}, High{};
  uint64_t FirstPlaneVertices = 0, FirstPlaneDigest = 0;
  uint64_t LastPlaneVertices = 0, LastPlaneDigest = 0;
  uint64_t VertexDigest = kByteDigestStart, FaceDigest = kByteDigestStart;

  void Take(const MeshLayer& layer) {
    Vertices += layer.Vertices;
    Triangles += layer.Triangles;
    Volume6 += layer.Volume6;
    if (!layer.HasVertices) return;
    if (!HasVertices) {
      Low = layer.Low;
      High = layer.High;
      HasVertices = true;
      return;
    }
    Low = {std::min(Low.x, layer.Low.x), std::min(Low.y, layer.Low.y),
           std::min(Low.z, layer.Low.z)};
    High = {std::max(High.x, layer.High.x), std::max(High.y, layer.High.y),
            std::max(High.z, layer.High.z)};
  }
};

MeshOutcome Outcome(MeshStatus status, std::string message) {
  MeshOutcome outcome;
  outcome.Status = status;
  outcome.Message = std::move(message);
  return outcome;
}

int ThreadsOf(const MeshSettings& settings) {
  return settings.Threads > 0 ? settings.Threads : UsableCpuCount();
}

// The layers [first, end) into the spools (none: only counted). Writes the layer before while
// the workers sample the next one.
MeshOutcome RunLayers(const MeshGrid& grid, const MeshEncoding& encoding, int threads, int first,
                      int end, ByteSink* vertices, ByteSink* faces, const MeshRunControl& control,
                      LayersFound& found) {
  try {
    std::unique_ptr<EvaluationPool> own;
    if (!control.Pool) own = std::make_unique<EvaluationPool>(threads);
    EvaluationPool& pool = control.Pool ? *control.Pool : *own;
    LayerMesher mesher(grid, encoding, pool, control.Cancel);
    const auto cancelled = [&] { return control.Cancel && control.Cancel->load(); };
    if (!mesher.Begin(first)) return Outcome(MeshStatus::Cancelled, "cancelled");
    found.FirstPlaneVertices = mesher.FirstPlaneVertices();
    found.FirstPlaneDigest = mesher.FirstPlaneDigest();
    MeshLayer previous, current;
    bool pending = false;
    const auto write = [&](const MeshLayer& layer) {
      found.Take(layer);
      IoResult result;
      for (const std::string& chunk : layer.VertexChunks) {
        if (result && vertices) result = vertices->Write(chunk);
        if (encoding.SlabFaces)
          found.VertexDigest = DigestBytes(found.VertexDigest, chunk.data(), chunk.size());
      }
      for (const std::string& chunk : layer.FaceChunks) {
        if (result && faces) result = faces->Write(chunk);
        if (encoding.SlabFaces)
          found.FaceDigest = DigestBytes(found.FaceDigest, chunk.data(), chunk.size());
      }
      return result;
    };
    for (int layer = first; layer < end; ++layer) {
      mesher.StartLayer();
      if (pending) {
        const IoResult written = write(previous);
        if (!written) return Outcome(MeshStatus::Failed, written.Message);
      }
      if (!mesher.FinishLayer(current) || cancelled()) {
        return Outcome(MeshStatus::Cancelled, "cancelled");
      }
      std::swap(previous, current);
      pending = true;
      // Part files number a slab's vertices in signed 32 bits.
      if (encoding.SlabFaces && found.Vertices + previous.Vertices > uint64_t(INT32_MAX)) {
        return Outcome(MeshStatus::Failed,
                       "a slab of this mesh has more vertices than a part file can number: "
                       "cut the grid into more slabs");
      }
      if (control.Progress) control.Progress(layer - first + 1, end - first);
    }
    if (pending) {
      const IoResult written = write(previous);
      if (!written) return Outcome(MeshStatus::Failed, written.Message);
    }
    found.LastPlaneVertices = mesher.LastPlaneVertices();
    found.LastPlaneDigest = mesher.LastPlaneDigest();
  } catch (const std::bad_alloc&) {
    MeshOutcome failure = Outcome(MeshStatus::Failed, "not enough memory for a mesh of this grid");
    failure.ErrorNumber = ENOMEM;
    return failure;
  } catch (const std::exception& e) {
    return Outcome(MeshStatus::Failed, e.what());
  }
  return Outcome(MeshStatus::Written, "");
}

MeshSummary SummaryOf(const MeshGrid& grid, const LayersFound& found) {
  MeshSummary s;
  for (int axis = 0; axis < 3; ++axis) s.Cells[axis] = grid.Cells[axis];
  s.Triangles = found.Triangles;
  s.Vertices = found.Vertices;
  s.Volume = MeshVolume(found.Volume6, DoubleBits(MeshVolumeUnit(grid)));
  s.HasVertices = found.HasVertices;
  s.Low = found.Low;
  s.High = found.High;
  return s;
}

// The settings and grid of a run; a refusal's outcome otherwise.
bool Prepare(const ParameterRecord& record, const MeshSettings& settings, MeshFormat format,
             MeshGrid& grid, MeshOutcome& refusal) {
  std::string error;
  if (settings.Colours && !MeshFormatInfo(format).TakesColours) {
    refusal = Outcome(MeshStatus::Refused, "per-vertex colours need a PLY file, not " +
                                               std::string(MeshFormatInfo(format).Name));
    return false;
  }
  if (!MakeMeshGrid(record, settings.Cells, settings.Refinement, grid, error)) {
    refusal = Outcome(MeshStatus::Refused, error);
    return false;
  }
  return true;
}

MeshEncoding EncodingOf(const MeshSettings& settings, MeshFormat format) {
  MeshEncoding encoding;
  encoding.Format = format;
  encoding.Colours = settings.Colours ? &settings.Palette : nullptr;
  return encoding;
}

// Whether a file of the format can hold the counts; a message otherwise.
bool FitsFormat(MeshFormat format, uint64_t vertices, uint64_t triangles, std::string& error) {
  const char* name = MeshFormatInfo(format).Name;
  if (triangles > MeshFormatMaxTriangles(format)) {
    error = "the mesh has " + std::to_string(triangles) + " triangles, more than an " + name +
            " file can count";
    return false;
  }
  if (vertices > MeshFormatMaxVertices(format)) {
    error = "the mesh has " + std::to_string(vertices) + " vertices, more than a " + name +
            " file can number";
    return false;
  }
  return true;
}

// Opens the file being made and the spools its format needs beside it: first, so that a folder
// that cannot take the file fails before the long run.
IoResult OpenOutput(MeshFormat format, const std::string& path, AtomicFileWriter& out,
                    SpoolFile& vertices, SpoolFile& faces) {
  IoResult opened = out.Open(path);
  // A device or pipe has no folder of its own to spool in.
  const std::string near = out.Seekable() ? path : std::string();
  if (opened && MeshFormatInfo(format).HasVertices) opened = vertices.Open(near);
  if (opened) opened = faces.Open(near);
  return opened;
}

IoResult Assemble(AtomicFileWriter& out, const std::string& head, SpoolFile& vertices,
                  SpoolFile& faces) {
  IoResult result = out.Write(head.data(), head.size());
  if (result) result = vertices.CopyTo(out);
  if (result) result = faces.CopyTo(out);
  if (result) result = out.Commit();
  return result;
}

}  // namespace

MeshOutcome ExportMesh(const ParameterRecord& record, const MeshSettings& settings,
                       const std::string& path, const MeshRunControl& control) {
  MeshFormat format;
  std::string error;
  if (!MeshFormatOfPath(path, format, error)) return Outcome(MeshStatus::Refused, error);
  MeshGrid grid;
  MeshOutcome refusal;
  if (!Prepare(record, settings, format, grid, refusal)) return refusal;

  AtomicFileWriter out;
  SpoolFile vertices, faces;
  IoResult opened = OpenOutput(format, path, out, vertices, faces);
  // STL's triangles go straight into the file, whose count is set at the end; only a device or
  // pipe, written in order, needs them spooled.
  const bool direct = format == MeshFormat::Stl && out.Seekable();
  WriterSink straight(out);
  if (opened && direct) opened = straight.Write(MeshFileHead(format, false, 0, 0));
  if (!opened) return Outcome(MeshStatus::Failed, opened.Message);

  LayersFound found;
  MeshOutcome run = RunLayers(grid, EncodingOf(settings, format), ThreadsOf(settings), 0,
                              grid.Cells[grid.MarchAxis] + 1, &vertices,
                              direct ? static_cast<ByteSink*>(&straight) : &faces, control, found);
  if (run.Status != MeshStatus::Written) return run;
  if (!FitsFormat(format, found.Vertices, found.Triangles, error)) {
    return Outcome(MeshStatus::Failed, error);
  }
  const std::string head = MeshFileHead(format, settings.Colours, found.Vertices, found.Triangles);
  IoResult written;
  if (direct) {
    written = out.WriteAt(0, head.data(), head.size());
    if (written) written = out.Commit();
  } else {
    written = Assemble(out, head, vertices, faces);
  }
  if (!written) return Outcome(MeshStatus::Failed, written.Message);
  run.Summary = SummaryOf(grid, found);
  return run;
}

MeshOutcome ExportMeshSlab(const ParameterRecord& record, const MeshSettings& settings,
                           MeshFormat format, int slab, int slabs, const std::string& partPath,
                           const MeshRunControl& control) {
  MeshGrid grid;
  MeshOutcome refusal;
  if (!Prepare(record, settings, format, grid, refusal)) return refusal;
  const int layers = grid.Cells[grid.MarchAxis] + 1;
  if (slabs < 1 || slabs > layers) {
    return Outcome(MeshStatus::Refused, "a grid of " + std::to_string(layers) +
                                            " layers of cells cannot be cut into " +
                                            std::to_string(slabs) + " slabs");
  }
  if (slab < 0 || slab >= slabs) {
    return Outcome(MeshStatus::Refused, "there is no slab " + std::to_string(slab) + " of " +
                                            std::to_string(slabs) + " (slabs count from 0)");
  }
  AtomicFileWriter out;
  SpoolFile vertices, faces;
  const IoResult opened = OpenOutput(format, partPath, out, vertices, faces);
  if (!opened) return Outcome(MeshStatus::Failed, opened.Message);

  MeshPartHeader h;
  SlabLayers(layers, slab, slabs, h.FirstLayer, h.EndLayer);
  MeshEncoding encoding = EncodingOf(settings, format);
  encoding.SlabFaces = true;
  LayersFound found;
  MeshOutcome run = RunLayers(grid, encoding, ThreadsOf(settings), h.FirstLayer, h.EndLayer,
                              &vertices, &faces, control, found);
  if (run.Status != MeshStatus::Written) return run;

  h.Format = format;
  h.Colours = settings.Colours;
  if (h.Colours) h.Palette = PaletteText(settings.Palette);
  h.Cells = settings.Cells;
  for (int axis = 0; axis < 3; ++axis) h.Grid[axis] = grid.Cells[axis];
  h.Refinement = grid.Refinement;
  h.Scene = MeshSceneText(record);
  h.VolumeUnit = DoubleBits(MeshVolumeUnit(grid));
  h.Slab = slab;
  h.Slabs = slabs;
  h.Vertices = found.Vertices;
  h.Triangles = found.Triangles;
  h.VertexBytes = vertices.Size();
  h.FaceBytes = faces.Size();
  h.VertexDigest = found.VertexDigest;
  h.FaceDigest = found.FaceDigest;
  h.FirstPlaneVertices = found.FirstPlaneVertices;
  h.FirstPlaneDigest = found.FirstPlaneDigest;
  h.LastPlaneVertices = found.LastPlaneVertices;
  h.LastPlaneDigest = found.LastPlaneDigest;
  h.Volume6 = found.Volume6;
  h.HasVertices = found.HasVertices;
  h.Low = found.Low;
  h.High = found.High;
  const IoResult written = Assemble(out, MeshPartHeaderText(h), vertices, faces);
  if (!written) return Outcome(MeshStatus::Failed, written.Message);
  run.Summary = SummaryOf(grid, found);
  return run;
}

namespace {

// Counts of one trial run over the whole grid.
bool TrialRun(const ParameterRecord& record, const MeshSettings& settings, MeshFormat format,
              int cells, LayersFound& found, MeshGrid& grid, std::string& error) {
  if (!MakeMeshGrid(record, cells, settings.Refinement, grid, error)) return false;
  MeshEncoding encoding = EncodingOf(settings, format);
  encoding.CountOnly = true;
  const MeshOutcome run = RunLayers(grid, encoding, ThreadsOf(settings), 0,
                                    grid.Cells[grid.MarchAxis] + 1, nullptr, nullptr, {}, found);
  if (run.Status != MeshStatus::Written) error = run.Message;
  return run.Status == MeshStatus::Written;
}

uint64_t DecimalDigits(uint64_t value) {
  uint64_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

uint64_t FileBytesOf(MeshFormat format, bool colours, uint64_t vertices, uint64_t triangles) {
  const uint64_t head = MeshFileHead(format, colours, vertices, triangles).size();
  switch (format) {
    case MeshFormat::Stl:
      return head + triangles * kStlTriangleBytes;
    case MeshFormat::Ply:
      return head + vertices * (colours ? 15 : 12) + triangles * 13;
    case MeshFormat::Obj:
      // "v " and three numbers of about ten characters; "f " and three numbers.
      return head + vertices * 34 + triangles * (3 + 3 * DecimalDigits(vertices));
  }
  return head;
}

}  // namespace

bool EstimateMesh(const ParameterRecord& record, const MeshSettings& settings, MeshFormat format,
                  MeshEstimate& estimate, std::string& error) {
  MeshGrid grid;
  MeshOutcome refusal;
  if (!Prepare(record, settings, format, grid, refusal)) {
    error = refusal.Message;
    return false;
  }
  MeshEstimate e;
  for (int axis = 0; axis < 3; ++axis) e.Cells[axis] = grid.Cells[axis];
  const int cells = settings.Cells;
  const int coarse = MeshEstimate::kExactEstimateCells;
  MeshGrid trial;
  LayersFound fine;
  if (!TrialRun(record, settings, format, std::min(cells, coarse), fine, trial, error))
    return false;
  double triangles = double(fine.Triangles), vertices = double(fine.Vertices);
  e.Exact = cells <= coarse;
  if (!e.Exact) {
    // A rough surface gains more than four times the triangles when the grid doubles: the growth
    // from half the trial's grid to the trial's carries on to the grid asked for.
    LayersFound half;
    if (!TrialRun(record, settings, format, coarse / 2, half, trial, error)) return false;
    const double growth =
        half.Triangles > 0 ? std::max(4.0, triangles / double(half.Triangles)) : 4.0;
    double reached = coarse;
    while (reached * 2.0 <= cells) {
      triangles *= growth;
      vertices *= growth;
      reached *= 2.0;
    }
    const double rest = cells / reached;  // 1 to 2
    const double scale = rest * rest * (1.0 + (growth / 4.0 - 1.0) * (rest - 1.0));
    triangles *= scale;
    vertices *= scale;
  }
  e.Triangles = uint64_t(triangles);
  e.Vertices = uint64_t(vertices);
  e.FileBytes = FileBytesOf(format, settings.Colours, e.Vertices, e.Triangles);

  // Two planes of samples and edge vertex numbers, a layer's corners and cross edges, two
  // layers of encoded output and the vertices of three planes, the spools' buffers.
  const uint64_t points =
      uint64_t(grid.Cells[grid.PlaneAxes[0]] + 2) * uint64_t(grid.Cells[grid.PlaneAxes[1]] + 2);
  const uint64_t layers = uint64_t(grid.Cells[grid.MarchAxis]) + 1;
  const uint64_t layerBytes = e.FileBytes / layers + 1;
  const uint64_t layerVertices = e.Vertices / layers + 1;
  e.MemoryBytes = points * 23 + 2 * layerBytes + 3 * layerVertices * 24 + (uint64_t(4) << 20) +
                  (uint64_t(16) << 20);
  estimate = e;
  return true;
}

}  // namespace vexalon
