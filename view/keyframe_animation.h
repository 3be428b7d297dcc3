// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/parameter_record.h"
#include "engine/scene_record.h"

namespace vexalon {

// How the float fields run from key to key. The integer fields always run linearly, and the
// choices (the renderer, the kind of shadows...) keep the value of the segment's first key.
enum class FrameCurve { Linear, CatmullRom };

// Where a frame lies among the keys: between key Segment and key Segment + 1, at T from 0 to 1.
struct FramePosition {
  int Segment;
  double T;
};

// Frame k of N among K keys (K >= 2, 0 <= k < N): u = k (K - 1) / (N - 1) in key units, the
// product taken in integers and the quotient in double (u = 0 when N = 1); Segment is floor(u),
// at most K - 2, and T = u - Segment.
FramePosition LocateFrame(int64_t frame, int64_t frames, int keys);

// The parameter record of frame k of N through the keys. With the linear curve each field is
// v = p_s + (p_s+1 - p_s) * T in double; with the Catmull-Rom curve each float field is the
// cubic through the keys described at CatmullRomValue. A float field stores Single(v), an
// integer field v rounded to the nearest integer, halves up. A frame on a key (T = 0) and the
// last frame are that key itself: the formulas give the same for finite values, except that
// where two keys' values lie more than 2^29 apart in scale the difference rounds in double and
// the last frame would miss the last key, and an infinite value would give NaN.
ParameterRecord FrameParameters(const std::vector<ParameterRecord>& keys, int64_t frame,
                                int64_t frames, FrameCurve curve);

// The same for both records of the keys: the fractal record as FrameParameters gives it, and
// the lighting the same way by its table, where a choice keeps the value of the segment's
// first key and a number with limits is kept within them afterwards (a Catmull-Rom curve can
// overshoot): FieldOfView below 0 is 0, and between 0 and 1 it is 1.
SceneRecord FrameScene(const std::vector<SceneRecord>& keys, int64_t frame, int64_t frames,
                       FrameCurve curve);

// The cubic Hermite curve from p1 (T = 0) to p2 (T = 1) with the Catmull-Rom tangents
// m1 = (p2 - p0) * 0.5 and m2 = (p3 - p1) * 0.5, where p0 and p3 are the keys before and after
// the segment (the end keys repeated beyond the ends). In double, in this order:
//   d = p2 - p1
//   b = 3 * d - 2 * m1 - m2
//   c = m1 + m2 - 2 * d
//   v = p1 + T * (m1 + T * (b + T * c))
double CatmullRomValue(double p0, double p1, double p2, double p3, double t);

// v rounded to the nearest integer, halves up (2.5 gives 3, -2.5 gives -2).
double RoundHalfUp(double v);

}  // namespace vexalon
