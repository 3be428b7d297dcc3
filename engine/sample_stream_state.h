// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <vector>

#include "engine/pool_job.h"
#include "engine/sample_stream.h"

namespace vexalon {

// What a stream shares with the workers. Claims and completions are guarded by
// the pool's mutex; a slot's results are written only by the thread that
// claimed its chunk and read only after completion.
class SampleStreamState : public PoolJob {
 public:
  SampleStreamState(const EvaluationContext& context, EvaluatorPath path, int64_t count,
                    SamplePlan plan, int threads);

  // Whether the next chunk may be started: not cancelled, not past the end and
  // inside the window ahead of the consumer.
  bool Claimable() const override {
    return !Cancelled.load(std::memory_order_relaxed) && NextClaim < Chunks &&
           NextClaim < ConsumedBefore + Slots;
  }

  // Evaluates the next chunk and marks it ready.
  void RunPiece(EvaluationPool& pool, std::unique_lock<std::mutex>& lock) override;

  // Evaluates a claimed chunk into its slot; false when cancelled meanwhile (by the stream's
  // end, or by `stop` in its place where one is given).
  bool Evaluate(int64_t chunk, const std::atomic<bool>* stop = nullptr);

  uint8_t* Slot(int64_t chunk) { return Results.data() + (chunk % Slots) * ChunkSize; }

  const EvaluationContext Context;  // the stream's own copy: workers may outlive the run
  const EvaluatorPath Path;
  const int64_t Count;
  const SamplePlan Plan;
  const int ChunkSize;
  const int64_t Chunks;
  const int Slots;

  int64_t NextClaim = 0;
  int64_t ConsumedBefore = 0;
  std::vector<int64_t> SlotChunk;  // the chunk whose results a slot holds, or -1
  std::vector<uint8_t> Results;
  std::condition_variable Ready;
  int64_t Awaited = -1;  // the chunk the consumer waits for: only its completion wakes it

  int64_t TakenChunk = -1;  // the consumer's current chunk; only the consumer touches it
};

}  // namespace vexalon
