// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <iterator>

#include "engine/field_table.h"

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

// The record's table, in the order of the parameter file's keys. The dialog ids are the Init
// Values dialog's edit fields (the two block sizes are set by the PixelSize menu).
inline constexpr FieldRow<ParameterRecord> kParameterFields[] = {
    FieldOf<&ParameterRecord::MinX>("MinX", "-1.33").InDialog(3001),
    FieldOf<&ParameterRecord::MinY>("MinY", "-1.0").InDialog(3005),
    FieldOf<&ParameterRecord::MinZ>("MinZ", "-1.7").InDialog(3009),
    FieldOf<&ParameterRecord::MaxX>("MaxX", "1.33").InDialog(3002),
    FieldOf<&ParameterRecord::MaxY>("MaxY", "1.0").InDialog(3006),
    FieldOf<&ParameterRecord::MaxZ>("MaxZ", "1.7").InDialog(3010),
    FieldOf<&ParameterRecord::LightX>("LightX", "-1.0").InDialog(3011),
    FieldOf<&ParameterRecord::LightY>("LightY", "1.0").InDialog(3012),
    FieldOf<&ParameterRecord::LightZ>("LightZ", "-3.0").InDialog(3013),
    FieldOf<&ParameterRecord::RotateX>("RotateX", "0.0").InDialog(3014),
    FieldOf<&ParameterRecord::RotateY>("RotateY", "0.0").InDialog(3015),
    FieldOf<&ParameterRecord::RotateZ>("RotateZ", "0.0").InDialog(3016),
    FieldOf<&ParameterRecord::i>("i", "-0.456426").InDialog(3017),
    FieldOf<&ParameterRecord::j>("j", "0.510553").InDialog(3018),
    FieldOf<&ParameterRecord::k>("k", "0.1224").InDialog(3019),
    FieldOf<&ParameterRecord::l>("l", "-0.0924").InDialog(3020),
    FieldOf<&ParameterRecord::MaxIterations>("MaxIterations", "20").InDialog(3021),
    FieldOf<&ParameterRecord::FourthDimension>("4th-Dimension", "0.0").InDialog(3022),
    FieldOf<&ParameterRecord::Step>("Step", "200").CountsFromOne().InDialog(3023),
    FieldOf<&ParameterRecord::FineStep>("FineStep", "20").CountsFromOne().InDialog(3024),
    FieldOf<&ParameterRecord::HorizontalResolution>("HorizontalResolution", "1").CountsFromOne(),
    FieldOf<&ParameterRecord::VerticalResolution>("VerticalResolution", "1").CountsFromOne(),
};
static_assert(RecordFieldCount<ParameterRecord>() == std::size(kParameterFields),
              "every field of the record is one row of its table");

// The built-in defaults: the values of the rows' default texts.
inline constexpr ParameterRecord kDefaultParameters = DefaultsOf(kParameterFields);

void SetDefaultParameters(ParameterRecord& record);

// Field-for-field equality, comparing floats by their bits.
bool SameParameters(const ParameterRecord& a, const ParameterRecord& b);

}  // namespace vexalon
