// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_sample.h"

#include "lit/sample_trace.h"

namespace vexalon {

namespace {

// One sample on its own.
void TraceOne(const LitScene& scene, SampleTrace::Work work, double x, double y, LitSample& out,
              MarchCount& count) {
  const auto place = [&](int, double& sx, double& sy) {
    sx = x;
    sy = y;
    return &out;
  };
  TraceSamples(scene, work, 1, place, nullptr, nullptr, count);
}

}  // namespace

LitSample TraceSurface(const LitScene& scene, double x, double y, MarchCount& count, bool draft) {
  LitSample sample;
  TraceOne(scene, draft ? SampleTrace::Work::Draft : SampleTrace::Work::Surface, x, y, sample,
           count);
  return sample;
}

void TraceLight(const LitScene& scene, LitSample& sample, MarchCount& count) {
  TraceOne(scene, SampleTrace::Work::Light, 0.0, 0.0, sample, count);
}

}  // namespace vexalon
