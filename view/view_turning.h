// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"

namespace vexalon {

// A 3 x 3 matrix in double, row by row: Rows[r][c].
struct Rotation3 {
  double Rows[3][3];
};

// The box's rotation as the view geometry applies it to a point: first about
// x, then y, then z, that is Rz(RotateZ) * Ry(RotateY) * Rx(RotateX), each
// angle widened from its single, in double.
Rotation3 RotationOfRecord(const ParameterRecord& record);

// Angles, in degrees, about x, y and z.
struct RotationAngles {
  double X, Y, Z;
};

// Angles whose Rz * Ry * Rx is `rotation`, each in (-180, 180]; RotateY in
// [-90, 90]. Where RotateY is (near) +-90 the split between x and z is free:
// RotateX is then 0.
RotationAngles AnglesOfRotation(const Rotation3& rotation);

// The record with the object turned about the screen's axes through the box's
// centre, by `aboutY` degrees (as a drag to the right) and then `aboutX`
// degrees (as a drag down): M * Ry(aboutY) * Rx(aboutX). The new angles are
// worked out in double and stored once as singles; nothing else changes (the
// light stays where it is).
ParameterRecord TurnBy(const ParameterRecord& record, double aboutY, double aboutX);

// A drag over a picture of width x height pixels, by dx columns to the right
// and dy rows down from the press: 180 degrees * dx / width about the screen's
// vertical axis, then 180 degrees * dy / height about its horizontal one.
ParameterRecord TurnByDrag(const ParameterRecord& record, int width, int height, double dx,
                           double dy);

// One arrow key: 15 degrees, as a drag in the arrow's direction.
inline constexpr double kArrowTurnDegrees = 15.0;

// FourthDimension plus `step` (the double sum stored once as a single).
ParameterRecord ShiftFourthDimension(const ParameterRecord& record, double step);

// A wheel notch moves the fourth coordinate this far, or the fine step with Shift.
inline constexpr double kFourthDimensionNotch = 0.05;
inline constexpr double kFourthDimensionFineNotch = 0.005;

}  // namespace vexalon
