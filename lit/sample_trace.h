// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <vector>

#include "lit/lit_sample.h"
#include "lit/walks.h"

namespace vexalon {

// The work of one sample as walks along rays (walks.h): the march to its surface, the four
// rays beside it at once (its normal), the walk toward the light, the five occlusion points at
// once. The walks of many samples go together, four a vector on the vector path. What a sample
// asks and what it makes of the answers depend on the scene and on the sample alone: every
// path, batch and layout gives the same sample.
class SampleTrace {
 public:
  enum class Work : uint8_t {
    Surface,  // the ray's surface, normal and orbit value, then its light
    Draft,    // the surface with the normal from its gradient alone, and no light
    Light,    // shadow and occlusion again from a kept surface
  };
  // The most walks a sample has going at once, of each kind.
  static constexpr int kFinds = 4, kShadows = 1, kPoints = 5;
  // A sample's walks are its owner number times kOwnerStride plus their own.
  static constexpr int kOwnerStride = 8;

  // Starts on the sample at (x, y) in pixel units of the whole picture, y from the bottom, into
  // *out (which holds the kept surface for Work::Light); its walks are owned by `owner`. False
  // when it is finished already.
  bool Start(const LitScene& scene, Work work, double x, double y, LitSample* out, int owner,
             Walks& walks);
  // One of its walks ended; false when the sample is finished.
  bool Ended(const LitScene& scene, const WalkEnd& end, Walks& walks, MarchCount& count);

 private:
  enum class Phase : uint8_t { March, Neighbours, Shadow, Openness, Done };

  bool Surface(const LitScene& scene, double outside, double inside, bool escaped, Walks& walks,
               MarchCount& count);
  bool StartNeighbours(const LitScene& scene, Walks& walks, MarchCount& count);
  bool FinishNormal(const LitScene& scene, Walks& walks, MarchCount& count);
  bool StartLight(const LitScene& scene, Walks& walks);
  bool StartOpenness(const LitScene& scene, Walks& walks);
  bool FinishOpenness(const LitScene& scene);
  static double OpennessHeight(const LitScene& scene, int k);

  Work work_;
  Phase phase_;
  LitSample* out_;
  double x_, y_;
  int owner_;
  int pending_;  // walks still going
  LitRay ray_;
  double hi_;  // the depth of the first point in the set along the ray
  // The rays beside the sample: where each search began, and its surface point if it found one.
  LitRay neighbourRays_[4];
  double neighbourFrom_[4];
  bool found_[4];
  DVec3 points_[4];
  // The light's part: the surface point and normal; the occlusion points asked about and the
  // free distances found.
  DVec3 p_, n_;
  int openness_;
  double free_[kPoints];
};

// The walks of the calling thread, for one scene.
Walks& ThreadWalks(const LitScene& scene);

// Traces `count` samples on the calling thread, many at a time: sample(i, x, y) gives the i-th
// one's place (pixel units of the whole picture, y from the bottom) and returns where it goes.
// False when `stop` (or `outerStop`, if given) was set: the samples are then incomplete.
template <class SampleAt>
bool TraceSamples(const LitScene& scene, SampleTrace::Work work, int count, SampleAt sample,
                  const std::atomic<bool>* stop, const std::atomic<bool>* outerStop,
                  MarchCount& spent) {
  // As many samples as the walks have room for with every one at its most.
  constexpr int kActive = kWalkCapacity / SampleTrace::kPoints;
  static_assert(kActive * SampleTrace::kFinds <= kWalkCapacity &&
                    kActive * SampleTrace::kPoints <= OrbitBatch::kCapacity,
                "every sample's walks fit");
  static thread_local SampleTrace traces[kActive];
  static thread_local std::vector<WalkEnd> ended;
  Walks& walks = ThreadWalks(scene);
  int next = 0;
  // Starts samples in the slot until one goes on, or none is left.
  const auto fill = [&](int slot) {
    while (next < count) {
      double x, y;
      LitSample* out = sample(next++, x, y);
      if (traces[slot].Start(scene, work, x, y, out, slot, walks)) return;
    }
  };
  for (int slot = 0; slot < kActive; ++slot) fill(slot);
  while (walks.Count() > 0) {
    if ((stop && stop->load(std::memory_order_relaxed)) ||
        (outerStop && outerStop->load(std::memory_order_relaxed)))
      return false;
    walks.Round(scene.Orbit, spent, ended);
    for (const WalkEnd& e : ended) {
      const int slot = e.Owner / SampleTrace::kOwnerStride;
      if (!traces[slot].Ended(scene, e, walks, spent)) fill(slot);
    }
  }
  return true;
}

}  // namespace vexalon
