// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/lighting_record.h"
#include "engine/pixel_evaluator.h"
#include "lit/lit_vector.h"

namespace vexalon {

// The rays of a lit picture in the space where the orbit is evaluated (the turned box), from the
// classic view geometry: pixel (x, y), y from the bottom, starts where the classic ray starts,
// Origin + x PixelStep + y RowStep on the near face. Parallel rays run along the box's depth to
// the far face; with a field of view they come from an eye on the box's centre line, in front
// of the near face at the distance where the near face's width spans the angle, and end on the
// far face's plane.
struct LitCamera {
  DVec3 Origin, PixelStep, RowStep;
  DVec3 AxisX, AxisY, AxisZ;  // unit vectors along the box's edges
  double BoxWidth, BoxHeight, BoxDepth;
  bool Perspective;
  DVec3 Eye;
  double EyeDistance;  // from the eye to the near face
  DVec3 Light;         // the light point, turned with the box as the view is
  double NearZ;        // the near face's z in view space
  double Footprint;    // a pixel's width, the scale of the tolerances
};

// Field of view outside 1..120 degrees (0 included) means parallel rays.
LitCamera MakeLitCamera(const EvaluationContext& context, const LightingRecord& lighting, int width,
                        int height);

struct LitRay {
  DVec3 Start;
  DVec3 Direction;  // unit
  double Length;    // to the far face's plane
};

// The ray through the point (x, y) of the picture in pixel units, y from the bottom; whole
// numbers give the classic rays' start points.
LitRay RayThrough(const LitCamera& camera, double x, double y);

// How far from p (inside the seen volume) along the unit direction d the volume the rays cover
// is left: the box for parallel rays, the pyramid from the eye through the near face cut by
// the far face's plane for a field of view.
double DistanceToExit(const LitCamera& camera, DVec3 p, DVec3 d);

// Whether p lies in that volume (its faces included).
bool InsideVolume(const LitCamera& camera, DVec3 p);

// Turned-box coordinates to view space: a direction, and a point's z.
DVec3 ToViewDirection(const LitCamera& camera, DVec3 d);
double ViewDepth(const LitCamera& camera, DVec3 p);

}  // namespace vexalon
