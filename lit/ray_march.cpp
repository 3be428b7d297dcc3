// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/ray_march.h"

#include <cmath>

namespace vexalon {

MarchSettings MarchSettingsFor(const LitCamera& camera, const OrbitSetup& orbit, int supersample) {
  MarchSettings s;
  s.Safety = 0.9;
  s.Relaxation = 1.3;
  s.LightRelaxation = 2.0;
  s.RelaxationGrowth = 0.25;
  // No step is longer than the fine-step walk's of 16384 steps a ray, which finds every part at
  // least that thick, nor than a quarter of a pixel.
  const double fine = camera.BoxDepth / 16384.0;
  const double quarter = 0.25 * camera.Footprint;
  s.MinStep = fine < quarter ? fine : quarter;
  s.Tolerance = camera.Footprint / 256.0;
  // The rays beside a sample lie half a sample apart: their depths need a fraction of that.
  s.NeighbourTolerance = camera.Footprint / (32.0 * double(supersample));
  s.TraceEnd = camera.Footprint / 128.0;
  // |q^2 + c| >= |q|^2 - |c|: a point with |q|^2 beyond sqrt 2 + |c| leaves the radius at its
  // first iterate. The margin covers the roundings of the point and of the iterate.
  const OrbitConstant& c = orbit.Constant;
  const double constant = std::sqrt(c.i * c.i + c.j * c.j + c.k * c.k + c.l * c.l);
  const double w = orbit.FourthDimension;
  s.BoundSquared = (1.4142135623730951 + constant) * (1.0 + 1e-4) - w * w;
  return s;
}

bool WithinBound(const MarchSettings& s, DVec3 p, DVec3 d, double& enter, double& exit) {
  if (!(s.BoundSquared > 0.0)) return false;
  const double along = Dot(p, d);
  const double beyond = Dot(p, p) - s.BoundSquared;
  const double discriminant = along * along - beyond;
  if (!(discriminant > 0.0)) return false;
  const double root = std::sqrt(discriminant);
  exit = root - along;
  if (!(exit > 0.0)) return false;
  enter = -along - root;
  if (enter < 0.0) enter = 0.0;
  return true;
}

}  // namespace vexalon
