// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// One complete description of a picture. The main window keeps two of these:
// FractalParameters, the set the user edits, and WorkParameters, the copy a
// calculation reads.
struct ParameterRecord {
  float MinX;  // view box
  float MinY;
  float MinZ;  // near face: every ray starts here
  float MaxX;
  float MaxY;
  float MaxZ;
  float LightX;  // light point, not rotated with the box
  float LightY;
  float LightZ;
  float RotateX;  // rotation of the box about its centre, degrees
  float RotateY;
  float RotateZ;
  float i;  // Julia constant (i is added to the real part)
  float j;
  float k;
  float l;
  uint16_t MaxIterations;
  float FourthDimension;         // fixed fourth coordinate of every sampled point
  uint16_t Step;                 // coarse ray steps from MinZ to MaxZ
  uint16_t FineStep;             // fine steps per coarse step
  uint8_t HorizontalResolution;  // block size of the plain scan
  uint8_t VerticalResolution;
};

// The record's float fields, in the record's order.
using ParameterFloatField = float ParameterRecord::*;
inline constexpr ParameterFloatField kParameterFloatFields[] = {&ParameterRecord::MinX,
                                                                &ParameterRecord::MinY,
                                                                &ParameterRecord::MinZ,
                                                                &ParameterRecord::MaxX,
                                                                &ParameterRecord::MaxY,
                                                                &ParameterRecord::MaxZ,
                                                                &ParameterRecord::LightX,
                                                                &ParameterRecord::LightY,
                                                                &ParameterRecord::LightZ,
                                                                &ParameterRecord::RotateX,
                                                                &ParameterRecord::RotateY,
                                                                &ParameterRecord::RotateZ,
                                                                &ParameterRecord::i,
                                                                &ParameterRecord::j,
                                                                &ParameterRecord::k,
                                                                &ParameterRecord::l,
                                                                &ParameterRecord::FourthDimension};

void SetDefaultParameters(ParameterRecord& record);

// Field-for-field equality, comparing floats by their bits.
bool SameParameters(const ParameterRecord& a, const ParameterRecord& b);

}  // namespace vexalon
