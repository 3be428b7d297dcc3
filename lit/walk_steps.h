// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps of the lit renderer's walks along rays, written once for the scalar path (one walk,
// Real = double, Mask a bool of its own) and the vector path (four walks, walks_avx2.cpp's types):
// every value is worked out by the same operations in the same order, and a choice is a
// Select of both sides, so that the two paths give the same bits. Each function takes a walk's
// fields from its lists at `at` and puts them back.
//
// A Lanes type L gives: Real, Mask; Load/Store and LoadMask/StoreMask (a Mask is stored as 0 or
// all bits set, in a double); Constant(x); the operators + - * / of Reals and & | of Masks, Not;
// the comparisons Less, Greater, GreaterEqual, Equal (false where a NaN takes part, as C++'s);
// Select(mask, a, b) (a where the mask is set).

#include "lit/walk_lists.h"

namespace vexalon {

namespace walk_detail {

// The step from an estimate: Safety times it, never shorter than MinStep (a NaN estimate, from
// an orbit that overflowed, gives MinStep).
template <class L>
typename L::Real PlainStep(const WalkSettings& s, typename L::Real distance) {
  using Real = typename L::Real;
  const Real least = L::Constant(s.MinStep);
  const Real step = L::Constant(s.Safety) * distance;
  return L::Select(L::Greater(step, least), step, least);
}

}  // namespace walk_detail

// A march toward the surface and the bisection of the first step into the set.
//   march: the last point outside T and its estimate D; Asked = T + a step, the step Plain
//          long or (Relaxed) Relaxation times that; a longer step is kept when the estimates
//          at both its ends cover it (over-relaxed sphere tracing), else taken again at its
//          plain length. The first point asked is Start; a first step is never longer.
//   bisection: the surface between Lo (outside) and Hi (inside); Asked = their middle.
// Ends with Code = kWalkEnded (nothing of the set up to End; the point at End is asked too when
// FarFace), kWalkCrossed (Lo, Hi within Tolerance) or kWalkStartsInside (the first point is in
// the set).
template <class L>
void StepFind(const WalkSettings& s, FindLists& w, int at, typename L::Mask inside,
              typename L::Real distance) {
  using Real = typename L::Real;
  using Mask = typename L::Mask;
  const Real zero = L::Constant(0.0), half = L::Constant(0.5);
  const Real T = L::Load(w.T, at), D = L::Load(w.D, at), asked = L::Load(w.Asked, at);
  const Real plain = L::Load(w.Plain, at), end = L::Load(w.End, at);
  const Real lo = L::Load(w.Lo, at), hi = L::Load(w.Hi, at), tolerance = L::Load(w.Tolerance, at);
  const Real code = L::Load(w.Code, at);
  const Mask first = L::LoadMask(w.First, at), relaxed = L::LoadMask(w.Relaxed, at);
  const Mask farFace = L::LoadMask(w.FarFace, at), bisect = L::LoadMask(w.Bisect, at);
  const Mask going = L::Equal(code, zero);
  const Mask marching = going & L::Not(bisect);

  // The march's answer at Asked.
  const Mask startsInside = marching & first & inside;
  const Mask later = marching & L::Not(first);
  const Mask covered = L::GreaterEqual(L::Constant(s.Safety) * (D + distance), asked - T);
  const Mask refused = later & (inside | (relaxed & L::Not(covered)));
  const Mask crosses = refused & L::Not(relaxed);
  const Mask again = refused & relaxed;
  const Mask beyondEnd = L::Not(L::Less(asked, end));
  const Mask accepted = (marching & first & L::Not(inside)) | (later & L::Not(refused));
  const Mask endsOutside = later & L::Not(refused) & beyondEnd;
  const Mask steps = accepted & L::Not(endsOutside);
  // A step from the new point: the first one plain.
  const Real newT = L::Select(steps, asked, T);
  const Real newD = L::Select(steps, distance, D);
  const Real newPlain = L::Select(steps, walk_detail::PlainStep<L>(s, distance), plain);
  const Mask mayRelax = later & L::Not(refused) & L::Greater(newPlain, L::Constant(s.MinStep)) &
                        L::Greater(L::Constant(s.Relaxation), L::Constant(1.0));
  const Mask newRelaxed = L::Select(steps, mayRelax, relaxed & L::Not(again));
  const Real step = L::Select(newRelaxed, L::Constant(s.Relaxation) * newPlain, newPlain);
  Real newAsked = L::Select(steps | again, newT + step, asked);
  // Past the end: a plain step beyond it lies within the estimate, nothing of the set before
  // it; else the far face's point is looked at too.
  const Mask past = (steps | again) & L::Not(L::Less(newAsked, end));
  const Mask withinEstimate =
      L::Greater(newPlain, L::Constant(s.MinStep)) & L::Not(L::Less(newT + newPlain, end));
  const Mask stops = past & (L::Not(farFace) | L::GreaterEqual(newT, end) | withinEstimate);
  const Mask clips = past & L::Not(stops);
  newAsked = L::Select(clips, end, newAsked);
  const Mask clippedRelaxed = L::Less(newT + newPlain, end);
  const Mask finalRelaxed = L::Select(clips, clippedRelaxed, newRelaxed);

  // Into the bisection: the last point outside and the one inside.
  Real newLo = L::Select(crosses, T, lo), newHi = L::Select(crosses, asked, hi);
  // The bisection's answer at the middle.
  const Mask bisecting = going & bisect;
  newHi = L::Select(bisecting & inside, asked, newHi);
  newLo = L::Select(bisecting & L::Not(inside), asked, newLo);
  const Mask inBisection = bisecting | crosses;
  const Mask found = inBisection & L::Not(L::Greater(newHi - newLo, tolerance));
  const Real middle = half * (newLo + newHi);
  newAsked = L::Select(inBisection & L::Not(found), middle, newAsked);

  Real newCode = code;
  newCode = L::Select(startsInside, L::Constant(kWalkStartsInside), newCode);
  newCode = L::Select(endsOutside | stops, L::Constant(kWalkEnded), newCode);
  newCode = L::Select(found, L::Constant(kWalkCrossed), newCode);
  L::Store(w.T, at, newT);
  L::Store(w.D, at, newD);
  L::Store(w.Asked, at, newAsked);
  L::Store(w.Plain, at, newPlain);
  L::Store(w.Lo, at, newLo);
  L::Store(w.Hi, at, newHi);
  L::Store(w.Code, at, newCode);
  L::StoreMask(w.First, at, first & L::Not(marching));
  L::StoreMask(w.Relaxed, at, finalRelaxed);
  L::StoreMask(w.Bisect, at, bisect | crosses);
}

// The walk from the surface toward the light point: 0 once a point is in the set; else the
// penumbra estimate min(1, K D / t) of the estimates D met on the way (K = 0: none), taken as
// it is once below kDark. Away from the surface the estimates grow: the longer step (Omega
// times the plain one) grows by RelaxationGrowth a step while it holds, up to
// LightRelaxation, and starts again short after it failed. Ends with Code = kWalkEnded and the
// answer in Visible.
template <class L>
void StepShadow(const WalkSettings& s, ShadowLists& w, int at, typename L::Mask inside,
                typename L::Real distance) {
  using Real = typename L::Real;
  using Mask = typename L::Mask;
  const Real zero = L::Constant(0.0);
  const Real T = L::Load(w.T, at), D = L::Load(w.D, at), asked = L::Load(w.Asked, at);
  const Real plain = L::Load(w.Plain, at), end = L::Load(w.End, at);
  const Real omega = L::Load(w.Omega, at), k = L::Load(w.K, at);
  const Real visible = L::Load(w.Visible, at), code = L::Load(w.Code, at);
  const Mask first = L::LoadMask(w.First, at), relaxed = L::LoadMask(w.Relaxed, at);
  const Mask going = L::Equal(code, zero);

  const Mask soft = L::Greater(k, zero);
  const Real penumbra = k * distance / asked;
  Real newVisible = L::Select(going & soft & L::Less(penumbra, visible), penumbra, visible);
  const Mask dark = going & L::Not(inside) & soft & L::Less(newVisible, L::Constant(kDark));
  newVisible = L::Select(dark & L::Not(L::Greater(newVisible, zero)), zero, newVisible);
  newVisible = L::Select(going & inside, zero, newVisible);
  const Mask walking = going & L::Not(inside) & L::Not(dark);

  const Mask again = walking & L::Not(first) & relaxed &
                     L::Not(L::GreaterEqual(L::Constant(s.Safety) * (D + distance), asked - T));
  const Mask steps = walking & L::Not(again);
  const Real grown = omega + L::Constant(s.RelaxationGrowth);
  const Real most = L::Constant(s.LightRelaxation);
  const Real longer = L::Select(L::Less(grown, most), grown, most);
  Real newOmega = L::Select(relaxed, longer, L::Constant(s.Relaxation));
  newOmega = L::Select(steps, newOmega, L::Select(again, L::Constant(1.0), omega));
  const Real newT = L::Select(steps, asked, T);
  const Real newD = L::Select(steps, distance, D);
  const Real newPlain = L::Select(steps, walk_detail::PlainStep<L>(s, distance), plain);
  const Mask mayRelax =
      L::Greater(newOmega, L::Constant(1.0)) & L::Greater(newPlain, L::Constant(s.MinStep));
  const Mask newRelaxed = L::Select(steps, mayRelax, relaxed & L::Not(again));
  const Real step = L::Select(newRelaxed, newOmega * newPlain, newPlain);
  const Real newAsked = L::Select(walking, newT + step, asked);
  const Mask arrives = walking & L::Not(L::Less(newAsked, end));

  const Mask ends = (going & inside) | dark | arrives;
  L::Store(w.T, at, newT);
  L::Store(w.D, at, newD);
  L::Store(w.Asked, at, newAsked);
  L::Store(w.Plain, at, newPlain);
  L::Store(w.Omega, at, newOmega);
  L::Store(w.Visible, at, newVisible);
  L::Store(w.Code, at, L::Select(ends, L::Constant(kWalkEnded), code));
  L::StoreMask(w.First, at, first & L::Not(walking));
  L::StoreMask(w.Relaxed, at, newRelaxed);
}

}  // namespace vexalon
