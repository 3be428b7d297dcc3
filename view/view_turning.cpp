// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/view_turning.h"

#include <cmath>

namespace vexalon {

namespace {

constexpr double kPi = 3.141592653589793;

// Below this cos(RotateY) the x and z angles can no longer be told apart.
constexpr double kGimbalLimit = 1e-9;

double Radians(double degrees) {
  return degrees * kPi / 180.0;
}
double Degrees(double radians) {
  return radians * 180.0 / kPi;
}

Rotation3 AboutX(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

Rotation3 AboutY(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

Rotation3 AboutZ(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Rotation3 Product(const Rotation3& a, const Rotation3& b) {
  Rotation3 p{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      p.Rows[r][c] =
          a.Rows[r][0] * b.Rows[0][c] + a.Rows[r][1] * b.Rows[1][c] + a.Rows[r][2] * b.Rows[2][c];
    }
  }
  return p;
}

// An angle in degrees from atan2, moved from -180 to 180.
double HalfOpen(double degrees) {
  return degrees <= -180.0 ? degrees + 360.0 : degrees;
}

// -180 as a single is the same turn as 180, which the range holds; -0 is
// stored as 0, which a parameter file writes without a sign.
float StoredAngle(double degrees) {
  const float single = static_cast<float>(degrees);
  return single == -180.0f ? 180.0f : single + 0.0f;
}

}  // namespace

Rotation3 RotationOfRecord(const ParameterRecord& record) {
  return Product(AboutZ(double(record.RotateZ)),
                 Product(AboutY(double(record.RotateY)), AboutX(double(record.RotateX))));
}

RotationAngles AnglesOfRotation(const Rotation3& rotation) {
  const auto& m = rotation.Rows;
  // Rz * Ry * Rx has -sin(y) in row 2, column 0; cos(y) * (sin x, cos x) in
  // row 2 and cos(y) * (cos z, sin z) in column 0.
  const double cosY = std::hypot(m[0][0], m[1][0]);
  const double y = Degrees(std::atan2(-m[2][0], cosY));
  if (cosY < kGimbalLimit) {
    // Rz(z) * Ry(+-90): row 1 holds (0, cos z, +-sin z) and m[0][1] is -sin z.
    return {0.0, y, HalfOpen(Degrees(std::atan2(-m[0][1], m[1][1])))};
  }
  return {HalfOpen(Degrees(std::atan2(m[2][1], m[2][2]))), y,
          HalfOpen(Degrees(std::atan2(m[1][0], m[0][0])))};
}

ParameterRecord TurnBy(const ParameterRecord& record, double aboutY, double aboutX) {
  const Rotation3 turned =
      Product(RotationOfRecord(record), Product(AboutY(aboutY), AboutX(aboutX)));
  const RotationAngles angles = AnglesOfRotation(turned);
  ParameterRecord result = record;
  result.RotateX = StoredAngle(angles.X);
  result.RotateY = StoredAngle(angles.Y);
  result.RotateZ = StoredAngle(angles.Z);
  return result;
}

ParameterRecord TurnByDrag(const ParameterRecord& record, int width, int height, double dx,
                           double dy) {
  if (width < 1 || height < 1) return record;
  return TurnBy(record, 180.0 * dx / double(width), 180.0 * dy / double(height));
}

ParameterRecord ShiftFourthDimension(const ParameterRecord& record, double step) {
  ParameterRecord result = record;
  result.FourthDimension = static_cast<float>(double(record.FourthDimension) + step);
  return result;
}

}  // namespace vexalon
