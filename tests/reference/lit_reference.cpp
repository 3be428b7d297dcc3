// SPDX-License-Identifier: GPL-3.0-or-later
// A fine-step renderer of the quaternion Julia set, written apart from the program (it includes
// nothing of it), to check the lit renderer's passes. Everything in double precision; no
// distance estimate: every ray is walked in 16384 equal steps of its length from the near face,
// and the first point in the set is refined by bisection. A point is in the set when the orbit
// q -> q^2 + c from (x, y, z, w0), iterated until MaxIterations iterations or a squared norm of
// at least 2, ends with a squared norm of at most 2.
//
// The rays are set up in view space, where the box is not turned: pixel (x, y), y from the
// bottom, starts at (MinX + x (MaxX - MinX) / W, MinY + y (MaxY - MinY) / H, MinZ) and runs
// along z to MaxZ; with a field of view F the rays come from the eye
// (centre x, centre y, MinZ - e), e = (MaxX - MinX) / 2 / tan(F / 2), through the same start
// points, to the plane z = MaxZ. Each point is turned about the box's centre (x, then y, then z
// by the three angles) before its orbit is iterated; the light point stays in view space.
//
// Per pixel: hit (0/1), the view-space z of the hit, the normal from the hit points of the four
// rays a quarter pixel away (left and right, below and above), pointing toward the viewer,
// whether those four hit within two pixel widths of the pixel's depth, and whether the light is
// seen: the straight walk from the hit toward the light point, in steps of 1/16384 of the ray's
// length, meets no point of the set before the light or the edge of the seen volume (the box,
// or the pyramid of the rays from the eye).
//
// Usage: lit_reference OUT KEY=VALUE... (the keys of tests/lit/lit_scene.cpp that shape the
// object: width, height, box, light, rotate, c, fourth, iterations, fov)
// OUT gets height x width records of 7 little-endian doubles, rows from the top:
// hit, z, nx, ny, nz, neighbours (1 when the normal is from four nearby hits), lit.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSteps = 16384;
constexpr int kBisections = 40;

struct V {
  double x, y, z;
};
V operator+(V a, V b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Scene {
  int width = 160, height = 120;
  double box[6] = {-1.33, -1.0, -1.7, 1.33, 1.0, 1.7};
  V light = {-1.0, 1.0, -3.0};
  double rotate[3] = {0, 0, 0};
  double c[4] = {-0.456426, 0.510553, 0.1224, -0.0924};
  double fourth = 0.0;
  int iterations = 20;
  double fov = 0.0;
  // Derived.
  V centre;
  double cosine[3], sine[3];
  bool perspective = false;
  double eye = 0.0;  // distance of the eye in front of the near face
};

void Parse(const std::string& text, double* out, int count) {
  std::stringstream in(text);
  std::string item;
  for (int k = 0; k < count; ++k) {
    if (!std::getline(in, item, ',')) {
      std::fprintf(stderr, "lit_reference: %s needs %d numbers\n", text.c_str(), count);
      std::exit(2);
    }
    out[k] = std::atof(item.c_str());
  }
}

// Turned about the centre: x, then y, then z.
V Turn(const Scene& s, V p) {
  const double x0 = p.x - s.centre.x, y0 = p.y - s.centre.y, z0 = p.z - s.centre.z;
  const double y1 = s.cosine[0] * y0 - s.sine[0] * z0, z1 = s.sine[0] * y0 + s.cosine[0] * z0;
  const double x2 = s.cosine[1] * x0 + s.sine[1] * z1, z2 = s.cosine[1] * z1 - s.sine[1] * x0;
  const double x3 = s.cosine[2] * x2 - s.sine[2] * y1, y3 = s.sine[2] * x2 + s.cosine[2] * y1;
  return {x3 + s.centre.x, y3 + s.centre.y, z2 + s.centre.z};
}

bool InSet(const Scene& s, V view) {
  const V p = Turn(s, view);
  double a = p.x, b = p.y, cc = p.z, d = s.fourth, m = 0.0;
  for (int n = 1;; ++n) {
    const double a1 = a * a - b * b - cc * cc - d * d + s.c[0];
    const double t = 2.0 * a;
    b = t * b + s.c[1];
    cc = t * cc + s.c[2];
    d = t * d + s.c[3];
    a = a1;
    m = a * a + b * b + cc * cc + d * d;
    if (n >= s.iterations || m >= 2.0) break;
  }
  return m <= 2.0;
}

// Inside the seen volume, in view space.
bool Seen(const Scene& s, V p) {
  const double* b = s.box;
  if (p.z < b[2] || p.z > b[5]) return false;
  double grow = 1.0;
  if (s.perspective) grow = 1.0 + (p.z - b[2]) / s.eye;
  const double hx = 0.5 * (b[3] - b[0]) * grow, hy = 0.5 * (b[4] - b[1]) * grow;
  return std::fabs(p.x - s.centre.x) <= hx + 1e-12 && std::fabs(p.y - s.centre.y) <= hy + 1e-12;
}

struct Ray {
  V start, end;
};

Ray RayAt(const Scene& s, double x, double y) {
  const double* b = s.box;
  const V start = {b[0] + x * (b[3] - b[0]) / s.width, b[1] + y * (b[4] - b[1]) / s.height, b[2]};
  if (!s.perspective) return {start, {start.x, start.y, b[5]}};
  const V eye = {s.centre.x, s.centre.y, b[2] - s.eye};
  const double stretch = (b[5] - eye.z) / (b[2] - eye.z);
  return {start, eye + (start - eye) * stretch};
}

struct Hit {
  bool hit;
  V point;    // the first point found in the set, refined
  V outside;  // the last point before it that is not
};

Hit Walk(const Scene& s, const Ray& r) {
  const V step = (r.end - r.start) * (1.0 / kSteps);
  if (InSet(s, r.start)) return {true, r.start, r.start};
  for (int k = 1; k <= kSteps; ++k) {
    const V p = r.start + step * double(k);
    if (!InSet(s, p)) continue;
    double lo = double(k - 1), hi = double(k);
    for (int n = 0; n < kBisections; ++n) {
      const double mid = 0.5 * (lo + hi);
      if (InSet(s, r.start + step * mid))
        hi = mid;
      else
        lo = mid;
    }
    return {true, r.start + step * hi, r.start + step * lo};
  }
  return {false, {0, 0, 0}, {0, 0, 0}};
}

bool LightSeen(const Scene& s, V from, double stepLength) {
  const V toLight = s.light - from;
  const double distance = std::sqrt(Dot(toLight, toLight));
  const V step = toLight * (stepLength / distance);
  for (int k = 1;; ++k) {
    if (double(k) * stepLength >= distance) return true;
    const V p = from + step * double(k);
    if (!Seen(s, p)) return true;
    if (InSet(s, p)) return false;
  }
}

void Pixel(const Scene& s, int x, int y, double* out) {
  for (int k = 0; k < 7; ++k) out[k] = 0.0;
  const Ray ray = RayAt(s, x, y);
  const Hit centre = Walk(s, ray);
  if (!centre.hit) return;
  out[0] = 1.0;
  out[1] = centre.point.z;
  const double pixel = (s.box[3] - s.box[0]) / s.width;
  const Hit left = Walk(s, RayAt(s, x - 0.25, y)), right = Walk(s, RayAt(s, x + 0.25, y));
  const Hit below = Walk(s, RayAt(s, x, y - 0.25)), above = Walk(s, RayAt(s, x, y + 0.25));
  bool near = left.hit && right.hit && below.hit && above.hit;
  for (const Hit* h : {&left, &right, &below, &above})
    near = near && std::fabs(h->point.z - centre.point.z) <= 2.0 * pixel;
  if (near) {
    V n = Cross(right.point - left.point, above.point - below.point);
    const V direction = ray.end - ray.start;
    if (Dot(n, direction) > 0) n = n * -1.0;
    const double length = std::sqrt(Dot(n, n));
    if (length > 0) {
      out[2] = n.x / length, out[3] = n.y / length, out[4] = n.z / length;
      out[5] = 1.0;
    }
  }
  const V length = ray.end - ray.start;
  out[6] = LightSeen(s, centre.outside, std::sqrt(Dot(length, length)) / kSteps) ? 1.0 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lit_reference OUT KEY=VALUE...\n");
    return 2;
  }
  Scene s;
  for (int a = 2; a < argc; ++a) {
    const char* eq = std::strchr(argv[a], '=');
    if (!eq) continue;
    const std::string key(argv[a], std::size_t(eq - argv[a])), value(eq + 1);
    double light[3];
    if (key == "width")
      s.width = std::atoi(value.c_str());
    else if (key == "height")
      s.height = std::atoi(value.c_str());
    else if (key == "box")
      Parse(value, s.box, 6);
    else if (key == "light")
      Parse(value, light, 3), s.light = {light[0], light[1], light[2]};
    else if (key == "rotate")
      Parse(value, s.rotate, 3);
    else if (key == "c")
      Parse(value, s.c, 4);
    else if (key == "fourth")
      s.fourth = std::atof(value.c_str());
    else if (key == "iterations")
      s.iterations = std::atoi(value.c_str());
    else if (key == "fov")
      s.fov = std::atof(value.c_str());
  }
  const double* b = s.box;
  s.centre = {0.5 * (b[0] + b[3]), 0.5 * (b[1] + b[4]), 0.5 * (b[2] + b[5])};
  for (int axis = 0; axis < 3; ++axis) {
    const double angle = s.rotate[axis] * M_PI / 180.0;
    s.cosine[axis] = std::cos(angle);
    s.sine[axis] = std::sin(angle);
  }
  s.perspective = s.fov >= 1.0 && s.fov <= 120.0;
  if (s.perspective) s.eye = 0.5 * (b[3] - b[0]) / std::tan(s.fov * M_PI / 360.0);

  std::vector<double> records(std::size_t(s.width) * s.height * 7);
  std::vector<std::thread> threads;
  const unsigned count =
      std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1;
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      for (int row = int(t); row < s.height; row += int(count))
        for (int x = 0; x < s.width; ++x)
          Pixel(s, x, s.height - 1 - row, &records[(std::size_t(row) * s.width + x) * 7]);
    });
  }
  for (auto& thread : threads) thread.join();
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(records.data(), sizeof(double), records.size(), out) != records.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "lit_reference: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
