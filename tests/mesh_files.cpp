// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mesh_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace vexalon::test {

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

uint32_t LittleU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float LittleFloat(const unsigned char* p) {
  const uint32_t bits = LittleU32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool ReadStl(const std::string& bytes, TestMesh& mesh, std::string& error) {
  if (bytes.size() < 84) return (error = "an STL file shorter than its header"), false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint32_t count = LittleU32(data + 80);
  if (bytes.size() != 84 + 50 * uint64_t(count))
    return (error = "an STL file of the wrong size"), false;
  struct CornerHash {
    std::size_t operator()(const std::array<uint32_t, 3>& k) const {
      return (uint64_t(k[0]) * 0x9E3779B97F4A7C15u) ^ (uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Fu) ^ k[2];
    }
  };
  std::unordered_map<std::array<uint32_t, 3>, uint32_t, CornerHash> welded;
  for (uint32_t t = 0; t < count; ++t) {
    const unsigned char* record = data + 84 + 50 * uint64_t(t);
    std::array<uint32_t, 3> face;
    for (int k = 0; k < 3; ++k) {
      const unsigned char* corner = record + 12 + 12 * k;
      const std::array<uint32_t, 3> key = {LittleU32(corner), LittleU32(corner + 4),
                                           LittleU32(corner + 8)};
      auto found = welded.find(key);
      if (found == welded.end()) {
        found = welded.emplace(key, uint32_t(mesh.Vertices.size())).first;
        mesh.Vertices.push_back(
            {LittleFloat(corner), LittleFloat(corner + 4), LittleFloat(corner + 8)});
      }
      face[k] = found->second;
    }
    mesh.Faces.push_back(face);
  }
  return true;
}

bool ReadPly(const std::string& bytes, TestMesh& mesh, std::string& error) {
  const std::string::size_type end = bytes.find("end_header\n");
  if (end == std::string::npos) return (error = "a PLY file without end_header"), false;
  std::istringstream head(bytes.substr(0, end));
  std::string line, element;
  uint64_t vertices = 0, faces = 0;
  std::vector<std::string> vertexProperties;
  std::string faceProperty;
  while (std::getline(head, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format" && line != "format binary_little_endian 1.0") {
      return (error = "a PLY format other than binary_little_endian 1.0"), false;
    }
    if (word == "element") {
      uint64_t n;
      words >> element >> n;
      (element == "vertex" ? vertices : faces) = n;
    } else if (word == "property") {
      if (element == "vertex") {
        std::string type, name;
        words >> type >> name;
        vertexProperties.push_back(type + " " + name);
      } else {
        faceProperty = line;
      }
    }
  }
  const std::vector<std::string> plain = {"float x", "float y", "float z"};
  std::vector<std::string> coloured = plain;
  coloured.insert(coloured.end(), {"uchar red", "uchar green", "uchar blue"});
  const bool colours = vertexProperties == coloured;
  if (!colours && vertexProperties != plain)
    return (error = "unexpected PLY vertex properties"), false;
  if (faceProperty != "property list uchar uint vertex_indices") {
    return (error = "unexpected PLY face property " + faceProperty), false;
  }
  const std::size_t stride = colours ? 15 : 12;
  const std::size_t start = end + std::strlen("end_header\n");
  if (bytes.size() != start + vertices * stride + faces * 13)
    return (error = "a PLY file of the wrong size"), false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
  for (uint64_t v = 0; v < vertices; ++v, data += stride) {
    mesh.Vertices.push_back({LittleFloat(data), LittleFloat(data + 4), LittleFloat(data + 8)});
    if (colours) mesh.Colours.push_back({data[12], data[13], data[14]});
  }
  for (uint64_t f = 0; f < faces; ++f, data += 13) {
    if (data[0] != 3) return (error = "a PLY face that is no triangle"), false;
    mesh.Faces.push_back({LittleU32(data + 1), LittleU32(data + 5), LittleU32(data + 9)});
  }
  return true;
}

bool ReadObj(const std::string& bytes, TestMesh& mesh, std::string& error) {
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "v") {
      std::array<float, 3> p;
      if (!(words >> p[0] >> p[1] >> p[2])) return (error = "a damaged OBJ vertex " + line), false;
      mesh.Vertices.push_back(p);
    } else if (kind == "f") {
      std::array<uint32_t, 3> f;
      if (!(words >> f[0] >> f[1] >> f[2])) return (error = "a damaged OBJ face " + line), false;
      for (uint32_t& n : f) --n;
      mesh.Faces.push_back(f);
    } else if (!kind.empty() && kind[0] != '#') {
      return (error = "an unexpected OBJ line " + line), false;
    }
  }
  return true;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ReadTestMesh(const std::string& path, TestMesh& mesh, std::string& error) {
  mesh = TestMesh();
  const std::string bytes = ReadFileBytes(path);
  if (EndsWith(path, ".stl")) return ReadStl(bytes, mesh, error);
  if (EndsWith(path, ".ply")) return ReadPly(bytes, mesh, error);
  if (EndsWith(path, ".obj")) return ReadObj(bytes, mesh, error);
  error = "no mesh ending";
  return false;
}

std::string SurfaceFaults(const TestMesh& mesh) {
  const uint64_t n = mesh.Vertices.size();
  std::unordered_map<uint64_t, int> edges;
  std::vector<std::vector<std::array<uint32_t, 2>>> around(n);
  for (std::size_t f = 0; f < mesh.Faces.size(); ++f) {
    const auto& face = mesh.Faces[f];
    for (uint32_t v : face) {
      if (v >= n) return "face " + std::to_string(f) + " names a vertex beyond the last";
    }
    if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2]) {
      return "face " + std::to_string(f) + " repeats a vertex";
    }
    const auto& a = mesh.Vertices[face[0]];
    const auto& b = mesh.Vertices[face[1]];
    const auto& c = mesh.Vertices[face[2]];
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
    if (cross[0] == 0 && cross[1] == 0 && cross[2] == 0) {
      return "face " + std::to_string(f) + " is degenerate";
    }
    for (int k = 0; k < 3; ++k) {
      const uint64_t from = face[k], to = face[(k + 1) % 3];
      if (++edges[from << 32 | to] > 1) {
        return "the edge " + std::to_string(from) + " -> " + std::to_string(to) +
               " is in more than one face in the same direction";
      }
      around[face[k]].push_back({face[(k + 1) % 3], face[(k + 2) % 3]});
    }
  }
  for (const auto& [key, count] : edges) {
    const uint64_t reverse = (key & 0xffffffffu) << 32 | key >> 32;
    if (!edges.count(reverse)) {
      return "the edge " + std::to_string(key >> 32) + " -> " + std::to_string(key & 0xffffffffu) +
             " has no face on its other side";
    }
  }
  // Around every vertex its faces make one fan that closes: no two cones meet at a point.
  for (uint64_t v = 0; v < n; ++v) {
    const auto& fan = around[v];
    if (fan.empty()) continue;
    std::unordered_map<uint32_t, uint32_t> next;
    for (const auto& pair : fan) next[pair[0]] = pair[1];
    uint32_t at = fan.front()[0];
    std::size_t steps = 0;
    do {
      at = next[at];
      ++steps;
    } while (at != fan.front()[0] && steps <= fan.size());
    if (steps != fan.size())
      return "the faces around vertex " + std::to_string(v) + " make more than one fan";
  }
  return "";
}

double EnclosedVolume(const TestMesh& mesh) {
  double six = 0.0;
  for (const auto& face : mesh.Faces) {
    const auto& a = mesh.Vertices[face[0]];
    const auto& b = mesh.Vertices[face[1]];
    const auto& c = mesh.Vertices[face[2]];
    six += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
           double(a[1]) * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
           double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
  }
  return six / 6.0;
}

Bounds BoundsOf(const TestMesh& mesh) {
  Bounds b;
  b.Low.fill(INFINITY);
  b.High.fill(-INFINITY);
  for (const auto& v : mesh.Vertices) {
    for (int k = 0; k < 3; ++k) {
      b.Low[k] = std::min(b.Low[k], double(v[k]));
      b.High[k] = std::max(b.High[k], double(v[k]));
    }
  }
  return b;
}

std::string AdmeshComplaints(const std::string& stlPath, double& volume) {
  FILE* pipe = popen(("admesh '" + stlPath + "' 2>&1").c_str(), "r");
  if (!pipe) return "admesh cannot be started";
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pclose(pipe) != 0) return "admesh failed (is Debian's admesh installed?):\n" + output;
  const char* const counted[] = {"Total disconnected facets",
                                 "Degenerate facets",
                                 "Edges fixed",
                                 "Facets removed",
                                 "Facets added",
                                 "Facets reversed",
                                 "Backwards edges",
                                 "Normals fixed"};
  std::string complaints;
  int found = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* name : counted) {
      const std::string::size_type at = line.find(name);
      if (at == std::string::npos) continue;
      ++found;
      const std::string::size_type colon = line.find(':', at);
      std::istringstream numbers(line.substr(colon + 1));
      long value = -1;
      numbers >> value;
      if (value != 0) complaints += line + "\n";
    }
    const std::string::size_type at = line.find("Volume   :");
    if (at != std::string::npos) volume = std::atof(line.c_str() + at + 10);
  }
  if (found != int(sizeof counted / sizeof counted[0]))
    return "admesh's report is not understood:\n" + output;
  return complaints;
}

}  // namespace vexalon::test
