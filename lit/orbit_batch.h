// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "lit/set_distance.h"

namespace vexalon {

// The points whose orbits many rays ask about in one round, answered together: on the vector
// path four orbits a vector (orbit_batch_avx2.cpp), on the scalar path one after another by
// AnswerOrbit, with the same bits either way.
struct OrbitBatch {
  static constexpr int kCapacity = 1024;
  // A vector reads a few beyond the last; and no array is a multiple of 4 KiB long, so that a
  // question's fields fall into different sets of the level-1 cache.
  static constexpr int kSize = kCapacity + 40;
  int Count = 0;
  // The questions: a point, and whether the distance estimate is wanted besides the test.
  alignas(32) float X[kSize];
  alignas(32) float Y[kSize];
  alignas(32) float Z[kSize];
  uint8_t Estimate[kSize];
  // The answers, as AnswerOrbit gives them but for the trap.
  alignas(32) double Distance[kSize];
  uint32_t Iterations[kSize];
  uint8_t Inside[kSize];

  bool Full(int more) const { return Count + more > kCapacity; }
  int Ask(float x, float y, float z, bool estimate) {
    X[Count] = x;
    Y[Count] = y;
    Z[Count] = z;
    Estimate[Count] = estimate;
    return Count++;
  }
  // The answer, its trap left 0.
  OrbitAnswer Answer(int k) const { return {Inside[k] != 0, Distance[k], 0.0f, Iterations[k]}; }
};

// Answers every question of the batch; on the vector path when `vector` is set and the
// processor has one (never with VEXALON_SCALAR=1).
void AnswerBatch(const OrbitSetup& orbit, OrbitBatch& batch, bool vector = true);

// The vector path itself; only on processors with AVX2 and FMA.
void AnswerBatchAvx2(const OrbitSetup& orbit, OrbitBatch& batch);

}  // namespace vexalon
