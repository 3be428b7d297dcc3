// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "lit/lit_vector.h"
#include "lit/orbit_batch.h"
#include "lit/ray_march.h"
#include "lit/walk_lists.h"

namespace vexalon {

// How a walk ended, for its owner.
struct WalkEnd {
  int Owner;
  double Code;     // kWalkEnded, kWalkCrossed or kWalkStartsInside
  double Lo, Hi;   // a find's bracket (both its start when it starts inside)
  double Visible;  // a shadow's answer
  bool Inside;     // a point's answer
  double Distance;
};

// The walks along rays that one thread's samples have going. In each round every walk's point
// is asked about, all of them answered in one batch, and every walk takes its step; the ones
// that ended are handed to their owners and dropped. On the vector path (AVX2 and FMA, never
// with VEXALON_SCALAR=1) four walks step together, with the same bits as one at a time: each
// walk's course depends on its own answers alone.
class Walks {
 public:
  explicit Walks(OrbitBatch& batch);
  // No walks, and the steps of these settings.
  void Reset(const MarchSettings& march);

  int Count() const { return find_.Count + shadow_.Count + point_.Count; }

  // The first surface along Start + Direction t for t from `start` to `end` (the point at `end`
  // looked at too when `farFace`), its depth found to `tolerance`.
  void AddFind(int owner, DVec3 start, DVec3 direction, double from, double end, bool farFace,
               double tolerance);
  // How much of the light the walk from p along the unit l, from `start` to `end`, sees; k the
  // penumbra's sharpness (0: hard).
  void AddShadow(int owner, DVec3 p, DVec3 l, double start, double end, double k);
  // The point p + n height.
  void AddPoint(int owner, DVec3 p, DVec3 n, double height);

  // One round; the walks that ended go to `ended` (cleared first), in no particular order.
  void Round(const OrbitSetup& orbit, MarchCount& spent, std::vector<WalkEnd>& ended);

 private:
  void Ask();
  void StepScalar();
  void StepVector();
  void Collect(std::vector<WalkEnd>& ended);

  WalkSettings settings_;
  OrbitBatch& batch_;
  FindLists find_;
  ShadowLists shadow_;
  PointLists point_;
  bool vector_;
};

// The vector path's parts (walks_avx2.cpp).
void AskWalksAvx2(const FindLists& find, const ShadowLists& shadow, const PointLists& point,
                  OrbitBatch& batch);
void StepWalksAvx2(const WalkSettings& settings, FindLists& find, ShadowLists& shadow,
                   const OrbitBatch& batch);

}  // namespace vexalon
