// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

#include "lit/lit_sample.h"
#include "lit/orbit_batch.h"

namespace vexalon {

// The work of one sample as a sequence of questions about orbits, asked a few at a time (the
// four rays beside it at once, the five occlusion points at once), so that the questions of many
// samples can be answered together on the vector path. What it asks and what it makes of the
// answers depend on the scene and on the sample alone: every path, batch and layout gives the
// same sample.
class SampleTrace {
 public:
  enum class Work : uint8_t {
    Surface,  // the ray's surface, normal and orbit value, then its light
    Draft,    // the surface with the normal from its gradient alone, and no light
    Light,    // shadow and occlusion again from a kept surface
  };
  static constexpr int kMostQuestions = 5;

  // Starts on the sample at (x, y) in pixel units of the whole picture, y from the bottom, into
  // *out (which holds the kept surface for Work::Light).
  void Start(const LitScene& scene, Work work, double x, double y, LitSample* out);
  // This round's questions into the batch (at most kMostQuestions); false when the sample is
  // finished.
  bool Ask(const LitScene& scene, OrbitBatch& batch);
  // Their answers.
  void Hear(const LitScene& scene, const OrbitBatch& batch, MarchCount& count);

 private:
  enum class Phase : uint8_t { March, Bisect, Neighbours, Shadow, Openness, Done };

  // A ray's march toward the set or toward the light: the last point known to be outside and
  // its estimate, and the step asked about.
  struct March {
    double Start, End;  // searched between these distances
    double T, Distance;
    double Asked, Plain, Omega;
    float Trap;  // the orbit trap at T
    bool Relaxed;
    bool First;
    bool FarFace;  // End is the far face, whose point is looked at too
  };
  enum class Step : uint8_t { Ask, Crossed, Ended };
  // The search along a ray beside the sample for the surface near the sample's depth.
  struct Neighbour {
    LitRay Ray;
    double From;  // where the search begins
    March Walk;
    double Outside, Inside;  // the bisection's bracket
    uint8_t State;
    DVec3 Point;
  };

  void StartMarch(const LitScene& scene);
  void AskMarch(const LitScene& scene, OrbitBatch& batch);
  void HearMarch(const LitScene& scene, const OrbitAnswer& answer);
  static void BeginMarch(March& m, double start, double end, bool farFace);
  static void Propose(const MarchSettings& s, March& m, double relaxation);
  // The march's answer at m.Asked. Ask: ask at m.Asked next. Crossed: the surface lies
  // between m.T and m.Asked (the same when the march's first point is inside). Ended: nothing
  // of the set up to m.End.
  static Step Advance(const MarchSettings& s, March& m, const OrbitAnswer& answer);
  void Surface(const LitScene& scene, double outside, double inside, float trap, bool escaped);
  void StartNeighbours(const LitScene& scene);
  void HearNeighbour(const LitScene& scene, Neighbour& n, const OrbitAnswer& answer);
  void FinishNormal(const LitScene& scene);
  void StartLight(const LitScene& scene);
  void StartShadow(const LitScene& scene);
  void HearShadow(const LitScene& scene, const OrbitAnswer& answer);
  void StartOpenness(const LitScene& scene);
  void HearOpenness(const LitScene& scene, const OrbitBatch& batch);
  DVec3 OpennessPoint(const LitScene& scene, int k) const;
  static double OpennessHeight(const LitScene& scene, int k);

  Work work_;
  Phase phase_;
  LitSample* out_;
  double x_, y_;
  int first_;  // this round's first question in the batch
  LitRay ray_;
  March march_;
  double lo_, hi_;  // the bisection's bracket
  float trapLo_;
  Neighbour neighbours_[4];
  // The light's part: the surface point and normal, the direction to the light, the softness.
  DVec3 p_, n_, l_;
  double k_, visible_;
  int openness_;  // which occlusion points are asked about, a bit each
  MarchCount* count_;
};

// Traces `count` samples on the calling thread, many at a time: sample(i, x, y) gives the i-th
// one's place (pixel units of the whole picture, y from the bottom) and returns where it goes.
// False when `stop` (or `outerStop`, if given) was set: the samples are then incomplete.
template <class SampleAt>
bool TraceSamples(const LitScene& scene, SampleTrace::Work work, int count, SampleAt sample,
                  const std::atomic<bool>* stop, const std::atomic<bool>* outerStop,
                  MarchCount& spent);

// The batch the samples of one thread ask their questions in.
OrbitBatch& ThreadBatch();

template <class SampleAt>
bool TraceSamples(const LitScene& scene, SampleTrace::Work work, int count, SampleAt sample,
                  const std::atomic<bool>* stop, const std::atomic<bool>* outerStop,
                  MarchCount& spent) {
  constexpr int kActive = OrbitBatch::kCapacity / SampleTrace::kMostQuestions;
  static thread_local SampleTrace traces[kActive];
  bool busy[kActive] = {};
  OrbitBatch& batch = ThreadBatch();
  int next = 0, active = 0;
  for (;;) {
    if ((stop && stop->load(std::memory_order_relaxed)) ||
        (outerStop && outerStop->load(std::memory_order_relaxed)))
      return false;
    batch.Count = 0;
    for (int k = 0; k < kActive; ++k) {
      // A sample that asks nothing is finished: the slot takes the next one.
      while (!(busy[k] && traces[k].Ask(scene, batch))) {
        if (busy[k]) {
          busy[k] = false;
          --active;
        }
        if (next >= count) break;
        double x, y;
        LitSample* out = sample(next++, x, y);
        traces[k].Start(scene, work, x, y, out);
        busy[k] = true;
        ++active;
      }
    }
    if (active == 0) return true;
    AnswerBatch(scene.Orbit, batch);
    for (int k = 0; k < kActive; ++k)
      if (busy[k]) traces[k].Hear(scene, batch, spent);
  }
}

}  // namespace vexalon
