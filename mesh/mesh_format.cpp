// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/mesh_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/file_name.h"
#include "engine/store_single.h"

namespace vexalon {

namespace {

const MeshFormatRow kFormats[] = {
    {MeshFormat::Stl, ".stl", "STL", "STL meshes (*.stl)", false, false},
    {MeshFormat::Ply, ".ply", "PLY", "PLY meshes (*.ply)", true, true},
    {MeshFormat::Obj, ".obj", "OBJ", "OBJ meshes (*.obj)", false, true},
};

void AppendU32(std::string& out, uint32_t value) {
  const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  out.append(bytes, 4);
}

void AppendFloat(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  AppendU32(out, bits);
}

// The shortest text that reads back as the same single.
void AppendNumber(std::string& out, float value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

void AppendNumber(std::string& out, uint64_t value) {
  char text[24];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

const char kTitle[] = "Vexalon quaternion Julia set";

}  // namespace

const MeshFormatRow& MeshFormatInfo(MeshFormat format) {
  for (const MeshFormatRow& row : kFormats) {
    if (row.Format == format) return row;
  }
  return kFormats[0];
}

const MeshFormatRow* MeshFormatTable(int& rows) {
  rows = int(sizeof kFormats / sizeof kFormats[0]);
  return kFormats;
}

bool MeshFormatOfPath(const std::string& path, MeshFormat& format, std::string& error) {
  std::string endings;
  for (const MeshFormatRow& row : kFormats) {
    if (EndsWithIgnoringCase(path, row.Ending)) {
      format = row.Format;
      return true;
    }
    endings += std::string(endings.empty() ? "" : ", ") + row.Ending;
  }
  error = "cannot tell the mesh format of \"" + path + "\": its name must end in one of " + endings;
  return false;
}

bool MeshFormatNamed(const std::string& name, MeshFormat& format) {
  for (const MeshFormatRow& row : kFormats) {
    if (EndsWithIgnoringCase(name, row.Name) && name.size() == std::strlen(row.Name)) {
      format = row.Format;
      return true;
    }
  }
  return false;
}

std::string MeshFileHead(MeshFormat format, bool colours, uint64_t vertices, uint64_t triangles) {
  std::string head;
  switch (format) {
    case MeshFormat::Stl:
      // Not "solid ...": readers take a header of that kind for an ASCII file.
      head.assign(kTitle);
      head.resize(80, '\0');
      AppendU32(head, uint32_t(triangles));
      break;
    case MeshFormat::Ply:
      head = "ply\nformat binary_little_endian 1.0\ncomment " + std::string(kTitle) +
             "\nelement vertex ";
      AppendNumber(head, vertices);
      head += "\nproperty float x\nproperty float y\nproperty float z\n";
      if (colours) head += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
      head += "element face ";
      AppendNumber(head, triangles);
      head += "\nproperty list uchar uint vertex_indices\nend_header\n";
      break;
    case MeshFormat::Obj:
      head = "# " + std::string(kTitle) + ": ";
      AppendNumber(head, vertices);
      head += " vertices, ";
      AppendNumber(head, triangles);
      head += " triangles\n";
      break;
  }
  return head;
}

void AppendMeshVertex(std::string& out, MeshFormat format, Float3 p, const Rgb* colour) {
  if (format == MeshFormat::Ply) {
    AppendFloat(out, p.x);
    AppendFloat(out, p.y);
    AppendFloat(out, p.z);
    if (colour) {
      const char rgb[3] = {char(colour->Red), char(colour->Green), char(colour->Blue)};
      out.append(rgb, 3);
    }
  } else if (format == MeshFormat::Obj) {
    out += "v ";
    AppendNumber(out, p.x);
    out += ' ';
    AppendNumber(out, p.y);
    out += ' ';
    AppendNumber(out, p.z);
    out += '\n';
  }
}

void AppendMeshFace(std::string& out, MeshFormat format, uint64_t a, uint64_t b, uint64_t c) {
  if (format == MeshFormat::Ply) {
    out += char(3);
    AppendU32(out, uint32_t(a));
    AppendU32(out, uint32_t(b));
    AppendU32(out, uint32_t(c));
  } else if (format == MeshFormat::Obj) {
    out += "f ";
    AppendNumber(out, a + 1);
    out += ' ';
    AppendNumber(out, b + 1);
    out += ' ';
    AppendNumber(out, c + 1);
    out += '\n';
  }
}

void AppendStlTriangle(std::string& out, Float3 a, Float3 b, Float3 c) {
  const double ux = double(b.x) - double(a.x), uy = double(b.y) - double(a.y),
               uz = double(b.z) - double(a.z);
  const double vx = double(c.x) - double(a.x), vy = double(c.y) - double(a.y),
               vz = double(c.z) - double(a.z);
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double scale = length > 0.0 ? length : 1.0;
  AppendFloat(out, StoreSingle(nx / scale));
  AppendFloat(out, StoreSingle(ny / scale));
  AppendFloat(out, StoreSingle(nz / scale));
  for (const Float3& p : {a, b, c}) {
    AppendFloat(out, p.x);
    AppendFloat(out, p.y);
    AppendFloat(out, p.z);
  }
  out.append(2, '\0');
}

uint64_t MeshFormatMaxVertices(MeshFormat format) {
  return format == MeshFormat::Ply ? uint64_t(std::numeric_limits<uint32_t>::max()) + 1
                                   : std::numeric_limits<uint64_t>::max();
}

uint64_t MeshFormatMaxTriangles(MeshFormat format) {
  return format == MeshFormat::Stl ? std::numeric_limits<uint32_t>::max()
                                   : std::numeric_limits<uint64_t>::max();
}

}  // namespace vexalon
