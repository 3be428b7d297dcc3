// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/pixel_batch.h"

namespace vexalon {

class EvaluationPool;
class SampleStreamState;

// The pixels a renderer will ask for next, in order: index -> pixel.
using SamplePlan = std::function<PixelCoordinate(int64_t index)>;

// Evaluates a planned sequence of pixels ahead on the pool's workers, in a
// bounded window, and hands the indices over in order. Destroying the stream
// cancels what is still outstanding at once; a worker busy on it finishes its
// current few pixels and throws the results away.
class SampleStream {
 public:
  SampleStream(EvaluationPool& pool, const EvaluationContext& context, EvaluatorPath path,
               int64_t count, SamplePlan plan);
  ~SampleStream();
  SampleStream(const SampleStream&) = delete;
  SampleStream& operator=(const SampleStream&) = delete;

  int64_t Count() const;
  PixelCoordinate Planned(int64_t index) const;

  // The index of planned pixel number `index`; indices are taken in increasing
  // order. Without workers it evaluates the pixels itself, and gives up with -1
  // within one orbit once `stop` (if given) is true; otherwise, while it
  // waits, it calls keepWaiting every few milliseconds and gives up with -1
  // as soon as that returns false.
  int Take(int64_t index, const std::function<bool()>& keepWaiting,
           const std::atomic<bool>* stop = nullptr);

 private:
  EvaluationPool& pool_;
  std::shared_ptr<SampleStreamState> state_;
};

}  // namespace vexalon
