// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"

namespace vexalon {

struct Vec3 {
  float x, y, z;
};

// Derived once per calculation from WorkParameters and the image size; read by
// every evaluation of that calculation.
struct ViewGeometry {
  Vec3 Centre;
  Vec3 CosRotation;  // about x, y, z
  Vec3 SinRotation;
  Vec3 PixelStep;    // rotated vector from one column to the next
  Vec3 RowStep;      // rotated vector from one row to the one above it
  Vec3 RayStep;      // one coarse step along a ray
  Vec3 FineRayStep;  // one fine step
  float PixelWidth;  // unrotated
  float PixelHeight;
  float DepthStep;
  float FineDepthStep;
  Vec3 Origin;  // rotated corner (MinX, MinY, MinZ): start of the bottom-left pixel's ray
};

// Every quantity is stored as a single; each formula is evaluated in double in
// the order written. Width, height, Step and FineStep must be at least 1.
ViewGeometry ComputeViewGeometry(const ParameterRecord& work, int imageWidth, int imageHeight);

// Rotates a point about the centre: first about x, then y, then z.
Vec3 RotatePoint(const ViewGeometry& geometry, Vec3 point);

}  // namespace vexalon
