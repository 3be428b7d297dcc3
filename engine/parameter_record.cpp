// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/parameter_record.h"

#include <cstring>

namespace vexalon {

void SetDefaultParameters(ParameterRecord& record) {
  record.MinX = -1.33f;
  record.MinY = -1.0f;
  record.MinZ = -1.7f;
  record.MaxX = 1.33f;
  record.MaxY = 1.0f;
  record.MaxZ = 1.7f;
  record.LightX = -1.0f;
  record.LightY = 1.0f;
  record.LightZ = -3.0f;
  record.RotateX = 0.0f;
  record.RotateY = 0.0f;
  record.RotateZ = 0.0f;
  record.i = -0.456426f;
  record.j = 0.510553f;
  record.k = 0.1224f;
  record.l = -0.0924f;
  record.MaxIterations = 20;
  record.FourthDimension = 0.0f;
  record.Step = 200;
  record.FineStep = 20;
  record.HorizontalResolution = 1;
  record.VerticalResolution = 1;
}

namespace {
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

bool SameParameters(const ParameterRecord& a, const ParameterRecord& b) {
  for (ParameterFloatField field : kParameterFloatFields) {
    if (!SameBits(a.*field, b.*field)) return false;
  }
  return a.MaxIterations == b.MaxIterations && a.Step == b.Step && a.FineStep == b.FineStep &&
         a.HorizontalResolution == b.HorizontalResolution &&
         a.VerticalResolution == b.VerticalResolution;
}

}  // namespace vexalon
