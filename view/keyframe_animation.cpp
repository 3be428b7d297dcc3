// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/keyframe_animation.h"

#include <cmath>
#include <cstddef>

namespace vexalon {

namespace {

double Linear(double from, double to, double t) {
  return from + (to - from) * t;
}

// The four keys around a frame's segment (the end keys repeated beyond the ends).
template <typename Key>
struct Neighbours {
  const Key& Before;
  const Key& From;
  const Key& To;
  const Key& After;
};

template <typename Integer>
Integer RoundedCount(Integer from, Integer to, double t) {
  return static_cast<Integer>(RoundHalfUp(Linear(from, to, t)));
}

template <typename Record, std::size_t N>
Record Interpolate(const FieldRow<Record> (&rows)[N], const Neighbours<Record>& keys, double t,
                   FrameCurve curve) {
  Record frame = keys.From;  // the choices step: they keep the first key's value
  for (const FieldRow<Record>& row : rows) {
    switch (row.Kind) {
      case FieldKind::Float: {
        const auto field = row.Float;
        const double v = curve == FrameCurve::Linear
                             ? Linear(keys.From.*field, keys.To.*field, t)
                             : CatmullRomValue(keys.Before.*field, keys.From.*field, keys.To.*field,
                                               keys.After.*field, t);
        frame.*field = static_cast<float>(WithinFieldLimits(row, v));
        break;
      }
      case FieldKind::Wide:
        frame.*row.Wide = RoundedCount(keys.From.*row.Wide, keys.To.*row.Wide, t);
        break;
      case FieldKind::Narrow:
        frame.*row.Narrow = RoundedCount(keys.From.*row.Narrow, keys.To.*row.Narrow, t);
        break;
      case FieldKind::Choice:
        break;
    }
  }
  return frame;
}

ParameterRecord InterpolateKeys(const Neighbours<ParameterRecord>& keys, double t,
                                FrameCurve curve) {
  return Interpolate(kParameterFields, keys, t, curve);
}

SceneRecord InterpolateKeys(const Neighbours<SceneRecord>& keys, double t, FrameCurve curve) {
  const Neighbours<ParameterRecord> fractal{keys.Before.Fractal, keys.From.Fractal, keys.To.Fractal,
                                            keys.After.Fractal};
  const Neighbours<LightingRecord> lighting{keys.Before.Lighting, keys.From.Lighting,
                                            keys.To.Lighting, keys.After.Lighting};
  return {Interpolate(kParameterFields, fractal, t, curve),
          Interpolate(kLightingFields, lighting, t, curve)};
}

template <typename Key>
Key FrameOf(const std::vector<Key>& keys, int64_t frame, int64_t frames, FrameCurve curve) {
  const int count = static_cast<int>(keys.size());
  if (frames > 1 && frame == frames - 1) return keys.back();
  const FramePosition at = LocateFrame(frame, frames, count);
  const int s = at.Segment;
  // On a key the formulas give that key, for finite values; an infinite one would give NaN.
  if (at.T == 0) return keys[s];
  return InterpolateKeys(Neighbours<Key>{keys[s > 0 ? s - 1 : s], keys[s], keys[s + 1],
                                         keys[s + 2 < count ? s + 2 : s + 1]},
                         at.T, curve);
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
  return FrameOf(keys, frame, frames, curve);
}

SceneRecord FrameScene(const std::vector<SceneRecord>& keys, int64_t frame, int64_t frames,
                       FrameCurve curve) {
  return FrameOf(keys, frame, frames, curve);
}

}  // namespace vexalon
