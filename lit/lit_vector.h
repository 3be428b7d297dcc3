// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace vexalon {

// A point or direction of the lit renderer, in double; every operation in the order written.
struct DVec3 {
  double x, y, z;
};

inline DVec3 operator+(DVec3 a, DVec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline DVec3 operator-(DVec3 a, DVec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline DVec3 operator*(DVec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(DVec3 a, DVec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double Length(DVec3 a) {
  return std::sqrt(Dot(a, a));
}
inline DVec3 Normalised(DVec3 a) {
  const double length = Length(a);
  return length > 0.0 ? a * (1.0 / length) : DVec3{0.0, 0.0, 0.0};
}
inline DVec3 Cross(DVec3 a, DVec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace vexalon
