// SPDX-License-Identifier: GPL-3.0-or-later
// Joining the slabs' parts of one mesh into the file that one run over the whole grid writes:
// the head with the totals, every part's vertices in slab order, then every part's triangles,
// their vertex numbers moved by the vertices of the slabs before.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/file_io.h"
#include "mesh/byte_digest.h"
#include "mesh/mesh_export.h"
#include "mesh/mesh_part.h"

namespace vexalon {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

class PartFile {
 public:
  PartFile() = default;
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  PartFile(PartFile&& other) noexcept { *this = std::move(other); }
  PartFile& operator=(PartFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    Path = std::move(other.Path);
    Header = other.Header;
    HeadBytes = other.HeadBytes;
    Base = other.Base;
    return *this;
  }

  std::string Path;
  MeshPartHeader Header;
  uint64_t HeadBytes = 0;
  uint64_t Base = 0;  // the number of its first vertex in the whole mesh

  bool Open(const std::string& path, std::string& error) {
    Path = path;
    fd_ = OpenForReading(path);
    if (fd_ < 0) return Fail(SystemFailure("open", path, errno).Message, error);
    std::string head(kMaxMeshPartHeaderBytes, '\0');
    std::size_t got = 0;
    if (!ReadAt(0, &head[0], head.size(), got, error)) return false;
    head.resize(got);
    const std::string::size_type end = head.find("\nend\n");
    if (end == std::string::npos) return Fail(Quoted() + " is not a mesh part", error);
    head.resize(end + 5);
    HeadBytes = head.size();
    std::string why;
    if (!ParseMeshPartHeader(head, Header, why)) return Fail(Quoted() + " is " + why, error);
    return CheckSize(error);
  }

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  bool ReadAt(uint64_t offset, char* data, std::size_t size, std::size_t& got, std::string& error) {
    got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, data + got, size - got, off_t(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(SystemFailure("read", Path, errno).Message, error);
      if (n == 0) break;
      got += std::size_t(n);
    }
    return true;
  }

  bool ReadExactly(uint64_t offset, char* data, std::size_t size, std::string& error) {
    std::size_t got;
    if (!ReadAt(offset, data, size, got, error)) return false;
    return got == size || Fail(Quoted() + " is cut short", error);
  }

  std::string Quoted() const { return "the part \"" + Path + "\""; }

 private:
  static bool Fail(const std::string& message, std::string& error) {
    error = message;
    return false;
  }

  // The sections' sizes follow from the counts, and the file holds the sections and no more.
  bool CheckSize(std::string& error) {
    const MeshPartHeader& h = Header;
    const MeshFormatRow& format = MeshFormatInfo(h.Format);
    const uint64_t faceBytes = h.Triangles * (h.Format == MeshFormat::Stl ? kStlTriangleBytes : 12);
    const bool vertexBytesFit = h.Format == MeshFormat::Ply
                                    ? h.VertexBytes == h.Vertices * (h.Colours ? 15 : 12)
                                : format.HasVertices ? h.VertexBytes >= h.Vertices
                                                     : h.VertexBytes == 0;
    if (h.FaceBytes != faceBytes || !vertexBytesFit) {
      return Fail(Quoted() + " is damaged: its sections do not fit its counts", error);
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) return Fail(SystemFailure("read", Path, errno).Message, error);
    if (uint64_t(info.st_size) != HeadBytes + h.VertexBytes + h.FaceBytes) {
      return Fail(Quoted() + " is damaged: it holds " + std::to_string(info.st_size) +
                      " bytes where its header makes " +
                      std::to_string(HeadBytes + h.VertexBytes + h.FaceBytes),
                  error);
    }
    return true;
  }

  int fd_ = -1;
};

std::string SlabText(const MeshPartHeader& h) {
  return "slab " + std::to_string(h.Slab) + " of " + std::to_string(h.Slabs);
}

// Whether the part belongs to the mesh of the first part: the same format, grid, scene and cut.
bool SameMesh(const PartFile& first, const PartFile& part, std::string& error) {
  const MeshPartHeader& a = first.Header;
  const MeshPartHeader& b = part.Header;
  const std::string both = "\"" + first.Path + "\" and \"" + part.Path + "\"";
  if (a.Format != b.Format) {
    error = "the parts are of different formats: " + both + " are " +
            MeshFormatInfo(a.Format).Name + " and " + MeshFormatInfo(b.Format).Name;
  } else if (a.Cells != b.Cells || !std::equal(a.Grid, a.Grid + 3, b.Grid) ||
             a.Refinement != b.Refinement) {
    error = "the parts belong to different grids: " + both;
  } else if (a.Scene != b.Scene || a.VolumeUnit != b.VolumeUnit) {
    error = "the parts belong to different scenes: " + both;
  } else if (a.Colours != b.Colours || a.Palette != b.Palette) {
    error = "the parts have different colours: " + both;
  } else if (a.Slabs != b.Slabs) {
    error = "the parts cut the grid into different numbers of slabs: " + both + " are " +
            SlabText(a) + " and " + SlabText(b);
  } else {
    return true;
  }
  return false;
}

// The parts in slab order, each once, each holding its slab's layers and meeting its neighbours.
bool OrderParts(std::vector<PartFile>& parts, std::string& error) {
  for (const PartFile& part : parts) {
    if (!SameMesh(parts.front(), part, error)) return false;
  }
  std::sort(parts.begin(), parts.end(),
            [](const PartFile& a, const PartFile& b) { return a.Header.Slab < b.Header.Slab; });
  const int slabs = parts.front().Header.Slabs;
  const int layers = parts.front().Header.Cells + 1;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const MeshPartHeader& h = parts[n].Header;
    if (n > 0 && parts[n - 1].Header.Slab == h.Slab) {
      error = "the parts \"" + parts[n - 1].Path + "\" and \"" + parts[n].Path +
              "\" overlap: both are " + SlabText(h);
      return false;
    }
    if (h.Slab != int(n) || h.Slab >= slabs) {
      error = "the parts leave a gap: slab " + std::to_string(n) + " of " + std::to_string(slabs) +
              " is missing";
      return false;
    }
    int first, end;
    SlabLayers(layers, h.Slab, slabs, first, end);
    if (h.FirstLayer != first || h.EndLayer != end || (n == 0 && h.FirstPlaneVertices != 0)) {
      error = parts[n].Quoted() + " does not hold the layers of " + SlabText(h);
      return false;
    }
    if (n > 0) {
      const MeshPartHeader& below = parts[n - 1].Header;
      if (below.LastPlaneVertices != h.FirstPlaneVertices ||
          below.LastPlaneDigest != h.FirstPlaneDigest) {
        error = "the parts \"" + parts[n - 1].Path + "\" and \"" + parts[n].Path +
                "\" do not meet: their shared plane differs";
        return false;
      }
    }
  }
  if (int(parts.size()) != slabs) {
    error = "the parts leave a gap: slab " + std::to_string(parts.size()) + " of " +
            std::to_string(slabs) + " is missing";
    return false;
  }
  return true;
}

bool Cancelled(const MeshRunControl& control) {
  return control.Cancel && control.Cancel->load();
}

MeshOutcome Refuse(MeshStatus status, std::string message) {
  MeshOutcome outcome;
  outcome.Status = status;
  outcome.Message = std::move(message);
  return outcome;
}

// A section whose bytes are not those the slab wrote (a disk or a copy spoilt them).
bool SectionIntact(const PartFile& part, uint64_t digest, uint64_t expected, const char* what,
                   MeshOutcome& failure) {
  if (digest == expected) return true;
  failure = Refuse(MeshStatus::Refused,
                   part.Quoted() + " is damaged: its " + what + " are not those its slab wrote");
  return false;
}

// A part's triangles with its vertex numbers moved to the whole mesh's.
bool WriteFaces(PartFile& part, MeshFormat format, AtomicFileWriter& out,
                const MeshRunControl& control, MeshOutcome& failure) {
  const MeshPartHeader& h = part.Header;
  const uint64_t start = part.HeadBytes + h.VertexBytes;
  std::vector<char> chunk(kChunkBytes - kChunkBytes % 12);
  std::string encoded;
  std::string error;
  const int64_t lowest = -int64_t(h.FirstPlaneVertices), highest = int64_t(h.Vertices);
  uint64_t digest = kByteDigestStart;
  for (uint64_t offset = 0; offset < h.FaceBytes;) {
    if (Cancelled(control)) {
      failure = Refuse(MeshStatus::Cancelled, "cancelled");
      return false;
    }
    const std::size_t size = std::size_t(std::min<uint64_t>(chunk.size(), h.FaceBytes - offset));
    if (!part.ReadExactly(start + offset, chunk.data(), size, error)) {
      failure = Refuse(MeshStatus::Refused, error);
      return false;
    }
    offset += size;
    digest = DigestBytes(digest, chunk.data(), size);
    IoResult written;
    if (format == MeshFormat::Stl) {
      written = out.Write(chunk.data(), size);
    } else {
      encoded.clear();
      for (std::size_t at = 0; at < size; at += 12) {
        int64_t corner[3];
        for (int k = 0; k < 3; ++k) {
          uint32_t bits = 0;
          for (int byte = 3; byte >= 0; --byte)
            bits = bits << 8 | uint8_t(chunk[at + 4 * k + byte]);
          corner[k] = int32_t(bits);
          if (corner[k] < lowest || corner[k] >= highest) {
            failure = Refuse(MeshStatus::Refused,
                             part.Quoted() + " is damaged: a triangle names a vertex it lacks");
            return false;
          }
        }
        AppendMeshFace(encoded, format, part.Base + corner[0], part.Base + corner[1],
                       part.Base + corner[2]);
      }
      written = out.Write(encoded.data(), encoded.size());
    }
    if (!written) {
      failure = Refuse(MeshStatus::Failed, written.Message);
      return false;
    }
  }
  // What was written goes only once every section proved whole.
  return SectionIntact(part, digest, h.FaceDigest, "triangles", failure);
}

bool CopyVertices(PartFile& part, AtomicFileWriter& out, MeshOutcome& failure) {
  std::vector<char> chunk(kChunkBytes);
  std::string error;
  const uint64_t bytes = part.Header.VertexBytes;
  uint64_t digest = kByteDigestStart;
  for (uint64_t offset = 0; offset < bytes;) {
    const std::size_t size = std::size_t(std::min<uint64_t>(chunk.size(), bytes - offset));
    if (!part.ReadExactly(part.HeadBytes + offset, chunk.data(), size, error)) {
      failure = Refuse(MeshStatus::Refused, error);
      return false;
    }
    digest = DigestBytes(digest, chunk.data(), size);
    const IoResult written = out.Write(chunk.data(), size);
    if (!written) {
      failure = Refuse(MeshStatus::Failed, written.Message);
      return false;
    }
    offset += size;
  }
  return SectionIntact(part, digest, part.Header.VertexDigest, "vertices", failure);
}

}  // namespace

MeshOutcome JoinMeshParts(const std::vector<std::string>& partPaths, const std::string& path,
                          const MeshRunControl& control) {
  if (partPaths.empty()) return Refuse(MeshStatus::Refused, "no mesh parts to join");
  for (const std::string& part : partPaths) {
    if (SameFile(path, part)) {
      return Refuse(MeshStatus::Refused,
                    "the mesh \"" + path + "\" is one of the parts (\"" + part + "\")");
    }
  }
  MeshFormat format;
  std::string error;
  if (!MeshFormatOfPath(path, format, error)) return Refuse(MeshStatus::Refused, error);
  std::vector<PartFile> parts(partPaths.size());
  for (std::size_t n = 0; n < partPaths.size(); ++n) {
    if (!parts[n].Open(partPaths[n], error)) return Refuse(MeshStatus::Refused, error);
  }
  if (!OrderParts(parts, error)) return Refuse(MeshStatus::Refused, error);
  const MeshPartHeader& first = parts.front().Header;
  if (first.Format != format) {
    return Refuse(MeshStatus::Refused,
                  "the parts are " + std::string(MeshFormatInfo(first.Format).Name) +
                      " parts: join them into a name ending in " +
                      MeshFormatInfo(first.Format).Ending + ", not \"" + path + "\"");
  }

  MeshSummary s;
  WideInteger volume6 = 0;
  for (int axis = 0; axis < 3; ++axis) s.Cells[axis] = first.Grid[axis];
  for (PartFile& part : parts) {
    const MeshPartHeader& h = part.Header;
    part.Base = s.Vertices;
    s.Vertices += h.Vertices;
    s.Triangles += h.Triangles;
    volume6 += h.Volume6;
    if (!h.HasVertices) continue;
    if (!s.HasVertices) {
      s.Low = h.Low;
      s.High = h.High;
      s.HasVertices = true;
    }
    s.Low = {std::min(s.Low.x, h.Low.x), std::min(s.Low.y, h.Low.y), std::min(s.Low.z, h.Low.z)};
    s.High = {std::max(s.High.x, h.High.x), std::max(s.High.y, h.High.y),
              std::max(s.High.z, h.High.z)};
  }
  s.Volume = MeshVolume(volume6, first.VolumeUnit);
  if (s.Triangles > MeshFormatMaxTriangles(format) || s.Vertices > MeshFormatMaxVertices(format)) {
    return Refuse(MeshStatus::Failed, "the joined mesh is too large for an " +
                                          std::string(MeshFormatInfo(format).Name) + " file");
  }

  AtomicFileWriter out;
  IoResult written = out.Open(path);
  const std::string head = MeshFileHead(format, first.Colours, s.Vertices, s.Triangles);
  if (written) written = out.Write(head.data(), head.size());
  if (!written) return Refuse(MeshStatus::Failed, written.Message);
  MeshOutcome failure;
  const int steps = int(parts.size()) * 2;
  int done = 0;
  for (PartFile& part : parts) {
    if (!CopyVertices(part, out, failure)) return failure;
    if (control.Progress) control.Progress(++done, steps);
  }
  for (PartFile& part : parts) {
    if (!WriteFaces(part, format, out, control, failure)) return failure;
    if (control.Progress) control.Progress(++done, steps);
  }
  written = out.Commit();
  if (!written) return Refuse(MeshStatus::Failed, written.Message);
  MeshOutcome outcome;
  outcome.Summary = s;
  return outcome;
}

}  // namespace vexalon
