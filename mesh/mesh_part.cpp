// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/mesh_part.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace vexalon {

const char kMeshPartMagic[] = "Vexalon mesh part 1";

namespace {

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string PointText(Float3 p) {
  return Hex(FloatBits(p.x), 8) + " " + Hex(FloatBits(p.y), 8) + " " + Hex(FloatBits(p.z), 8);
}

bool ParseUnsigned(const std::string& text, uint64_t& value, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    if (result > (UINT64_MAX - uint64_t(digit)) / uint64_t(base)) return false;
    result = result * uint64_t(base) + uint64_t(digit);
  }
  value = result;
  return true;
}

bool ParseInt(const std::string& text, int& value) {
  uint64_t v;
  if (!ParseUnsigned(text, v) || v > 1000000000u) return false;
  value = int(v);
  return true;
}

bool ParsePoint(std::istringstream& words, Float3& p) {
  std::string x, y, z;
  uint64_t bx, by, bz;
  if (!(words >> x >> y >> z) || x.size() != 8 || y.size() != 8 || z.size() != 8 ||
      !ParseUnsigned(x, bx, 16) || !ParseUnsigned(y, by, 16) || !ParseUnsigned(z, bz, 16)) {
    return false;
  }
  p = {BitsFloat(uint32_t(bx)), BitsFloat(uint32_t(by)), BitsFloat(uint32_t(bz))};
  return true;
}

}  // namespace

std::string MeshSceneText(const ParameterRecord& r) {
  std::string text;
  for (const FieldRow<ParameterRecord>& row : kParameterFields) {
    if (row.Kind != FieldKind::Float) continue;
    const std::string name = row.Key;
    if (name.rfind("Light", 0) == 0) continue;  // the light shades; it shapes nothing
    text += name + "=" + Hex(FloatBits(r.*row.Float), 8) + " ";
  }
  return text + "MaxIterations=" + std::to_string(r.MaxIterations);
}

std::string PaletteText(const ColorTable& table) {
  std::string text;
  for (const Rgb& c : table) text += Hex(c.Red, 2) + Hex(c.Green, 2) + Hex(c.Blue, 2);
  return text;
}

void SlabLayers(int layers, int slab, int slabs, int& first, int& end) {
  first = int(int64_t(layers) * slab / slabs);
  end = int(int64_t(layers) * (slab + 1) / slabs);
}

double MeshVolumeUnit(const MeshGrid& g) {
  const ParameterRecord& r = g.Record;
  const double ticks = double(g.TicksPerCell());
  const double cx = (double(r.MaxX) - double(r.MinX)) / g.Cells[0];
  const double cy = (double(r.MaxY) - double(r.MinY)) / g.Cells[1];
  const double cz = (double(r.MaxZ) - double(r.MinZ)) / g.Cells[2];
  return cx * cy * cz / (6.0 * ticks * ticks * ticks);
}

uint64_t DoubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double MeshVolume(WideInteger volume6, uint64_t unitBits) {
  double unit;
  std::memcpy(&unit, &unitBits, sizeof unit);
  return double(volume6) * unit;
}

std::string MeshPartHeaderText(const MeshPartHeader& h) {
  std::string t = std::string(kMeshPartMagic) + "\n";
  t += "format " + std::string(MeshFormatInfo(h.Format).Name) + "\n";
  t += std::string("colours ") + (h.Colours ? "depth" : "none") + "\n";
  if (h.Colours) t += "palette " + h.Palette + "\n";
  t += "cells " + std::to_string(h.Cells) + "\n";
  t += "grid " + std::to_string(h.Grid[0]) + " " + std::to_string(h.Grid[1]) + " " +
       std::to_string(h.Grid[2]) + "\n";
  t += "refinement " + std::to_string(h.Refinement) + "\n";
  t += "scene " + h.Scene + "\n";
  t += "volume-unit " + Hex(h.VolumeUnit, 16) + "\n";
  t += "slab " + std::to_string(h.Slab) + " of " + std::to_string(h.Slabs) + "\n";
  t += "layers " + std::to_string(h.FirstLayer) + " " + std::to_string(h.EndLayer) + "\n";
  t += "vertices " + std::to_string(h.Vertices) + "\n";
  t += "triangles " + std::to_string(h.Triangles) + "\n";
  t += "vertex-bytes " + std::to_string(h.VertexBytes) + "\n";
  t += "face-bytes " + std::to_string(h.FaceBytes) + "\n";
  t += "vertex-digest " + Hex(h.VertexDigest, 16) + "\n";
  t += "face-digest " + Hex(h.FaceDigest, 16) + "\n";
  t += "first-plane " + std::to_string(h.FirstPlaneVertices) + " " + Hex(h.FirstPlaneDigest, 16) +
       "\n";
  t +=
      "last-plane " + std::to_string(h.LastPlaneVertices) + " " + Hex(h.LastPlaneDigest, 16) + "\n";
  t += "volume6 " + WideIntegerText(h.Volume6) + "\n";
  if (h.HasVertices) t += "bounds " + PointText(h.Low) + " " + PointText(h.High) + "\n";
  return t + "end\n";
}

bool ParseMeshPartHeader(const std::string& text, MeshPartHeader& header, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kMeshPartMagic) {
    error = "not a mesh part (its first line is not \"" + std::string(kMeshPartMagic) + "\")";
    return false;
  }
  MeshPartHeader h;
  // Every key but palette and bounds must come exactly once.
  const char* const required[] = {
      "format",      "colours",     "cells",      "grid",     "refinement",    "scene",
      "volume-unit", "slab",        "layers",     "vertices", "triangles",     "vertex-bytes",
      "face-bytes",  "first-plane", "last-plane", "volume6",  "vertex-digest", "face-digest"};
  std::string seen = " ";
  while (std::getline(lines, line)) {
    if (line == "end") break;
    const std::string::size_type space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (seen.find(" " + key + " ") != std::string::npos) {
      error = "the part's header names \"" + key + "\" twice";
      return false;
    }
    seen += key + " ";
    std::istringstream words(value);
    std::string a, b, c;
    bool ok = true;
    if (key == "format") {
      ok = MeshFormatNamed(value, h.Format);
    } else if (key == "colours") {
      ok = value == "depth" || value == "none";
      h.Colours = value == "depth";
    } else if (key == "palette") {
      ok = value.size() == 256 * 6 &&
           value.find_first_not_of("0123456789abcdef") == std::string::npos;
      h.Palette = value;
    } else if (key == "cells") {
      ok = ParseInt(value, h.Cells);
    } else if (key == "grid") {
      ok = bool(words >> a >> b >> c) && ParseInt(a, h.Grid[0]) && ParseInt(b, h.Grid[1]) &&
           ParseInt(c, h.Grid[2]);
    } else if (key == "refinement") {
      ok = ParseInt(value, h.Refinement);
    } else if (key == "scene") {
      h.Scene = value;
    } else if (key == "volume-unit") {
      ok = value.size() == 16 && ParseUnsigned(value, h.VolumeUnit, 16);
    } else if (key == "slab") {
      ok = bool(words >> a >> b >> c) && b == "of" && ParseInt(a, h.Slab) && ParseInt(c, h.Slabs);
    } else if (key == "layers") {
      ok = bool(words >> a >> b) && ParseInt(a, h.FirstLayer) && ParseInt(b, h.EndLayer);
    } else if (key == "vertices") {
      ok = ParseUnsigned(value, h.Vertices);
    } else if (key == "triangles") {
      ok = ParseUnsigned(value, h.Triangles);
    } else if (key == "vertex-bytes") {
      ok = ParseUnsigned(value, h.VertexBytes);
    } else if (key == "face-bytes") {
      ok = ParseUnsigned(value, h.FaceBytes);
    } else if (key == "vertex-digest" || key == "face-digest") {
      ok = value.size() == 16 &&
           ParseUnsigned(value, key == "vertex-digest" ? h.VertexDigest : h.FaceDigest, 16);
    } else if (key == "first-plane" || key == "last-plane") {
      uint64_t& count = key == "first-plane" ? h.FirstPlaneVertices : h.LastPlaneVertices;
      uint64_t& digest = key == "first-plane" ? h.FirstPlaneDigest : h.LastPlaneDigest;
      ok = bool(words >> a >> b) && ParseUnsigned(a, count) && b.size() == 16 &&
           ParseUnsigned(b, digest, 16);
    } else if (key == "volume6") {
      ok = ParseWideInteger(value, h.Volume6);
    } else if (key == "bounds") {
      ok = ParsePoint(words, h.Low) && ParsePoint(words, h.High);
      h.HasVertices = true;
    } else {
      error = "the part's header has an unknown line \"" + line + "\"";
      return false;
    }
    if (!ok) {
      error = "the part's header has a damaged line \"" + line + "\"";
      return false;
    }
  }
  if (line != "end") {
    error = "the part's header does not end";
    return false;
  }
  for (const char* key : required) {
    if (seen.find(" " + std::string(key) + " ") == std::string::npos) {
      error = "the part's header lacks \"" + std::string(key) + "\"";
      return false;
    }
  }
  if (h.Colours != !h.Palette.empty()) {
    error = "the part's header has colours without a palette, or a palette without colours";
    return false;
  }
  header = h;
  return true;
}

}  // namespace vexalon
