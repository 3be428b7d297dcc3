// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/keyframe_animation.h"

#include <cmath>

namespace vexalon {

namespace {

double Linear(double from, double to, double t) {
  return from + (to - from) * t;
}

template <typename Integer>
void InterpolateInteger(Integer ParameterRecord::*field, const ParameterRecord& from,
                        const ParameterRecord& to, double t, ParameterRecord& frame) {
  frame.*field = static_cast<Integer>(RoundHalfUp(Linear(from.*field, to.*field, t)));
}

}  // namespace

FramePosition LocateFrame(int64_t frame, int64_t frames, int keys) {
  if (frames <= 1) return {0, 0.0};
  const double u = double(frame * int64_t(keys - 1)) / double(frames - 1);
  int segment = static_cast<int>(std::floor(u));
  if (segment > keys - 2) segment = keys - 2;
  return {segment, u - segment};
}

double CatmullRomValue(double p0, double p1, double p2, double p3, double t) {
  const double m1 = (p2 - p0) * 0.5;
  const double m2 = (p3 - p1) * 0.5;
  const double d = p2 - p1;
  const double b = 3 * d - 2 * m1 - m2;
  const double c = m1 + m2 - 2 * d;
  return p1 + t * (m1 + t * (b + t * c));
}

double RoundHalfUp(double v) {
  const double below = std::floor(v);
  return v - below >= 0.5 ? below + 1 : below;  // v - below is exact: no double rounding
}

ParameterRecord FrameParameters(const std::vector<ParameterRecord>& keys, int64_t frame,
                                int64_t frames, FrameCurve curve) {
  const int count = static_cast<int>(keys.size());
  if (frames > 1 && frame == frames - 1) return keys.back();
  const FramePosition at = LocateFrame(frame, frames, count);
  const int s = at.Segment;
  // On a key the formulas give that key, for finite values; an infinite one would give NaN.
  if (at.T == 0) return keys[s];
  const ParameterRecord& from = keys[s];
  const ParameterRecord& to = keys[s + 1];
  const ParameterRecord& before = keys[s > 0 ? s - 1 : s];
  const ParameterRecord& after = keys[s + 2 < count ? s + 2 : s + 1];
  ParameterRecord result = from;
  for (ParameterFloatField field : kParameterFloatFields) {
    const double v = curve == FrameCurve::Linear ? Linear(from.*field, to.*field, at.T)
                                                 : CatmullRomValue(before.*field, from.*field,
                                                                   to.*field, after.*field, at.T);
    result.*field = static_cast<float>(v);
  }
  InterpolateInteger(&ParameterRecord::MaxIterations, from, to, at.T, result);
  InterpolateInteger(&ParameterRecord::Step, from, to, at.T, result);
  InterpolateInteger(&ParameterRecord::FineStep, from, to, at.T, result);
  InterpolateInteger(&ParameterRecord::HorizontalResolution, from, to, at.T, result);
  InterpolateInteger(&ParameterRecord::VerticalResolution, from, to, at.T, result);
  return result;
}

}  // namespace vexalon
