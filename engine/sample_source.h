// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/pixel_batch.h"
#include "engine/sample_stream.h"

namespace vexalon {

class EvaluationPool;
class PoolJob;

// Where a renderer gets the index of each pixel it draws. Told what comes next,
// it has the pool evaluate ahead; a pixel asked for out of plan is evaluated on
// the spot. Either way the index is EvaluatePixel's.
class SampleSource {
 public:
  // `poll` is the run's poll, called while a sample is awaited from a worker. `stop`, when
  // given, is a flag set from outside the run (a signal handler, say) that ends every
  // evaluation on this thread within one orbit, so that even a pixel of the largest loop
  // limits cannot hold a stop up.
  SampleSource(
      const EvaluationContext& context, EvaluationPool* pool, EvaluatorPath path,
      std::function<bool()> poll = [] { return true; }, const std::atomic<bool>* stop = nullptr)
      : context_(context), pool_(pool), path_(path), poll_(std::move(poll)), stop_(stop) {}
  ~SampleSource();
  SampleSource(const SampleSource&) = delete;
  SampleSource& operator=(const SampleSource&) = delete;

  // The next `count` pixels asked for will be plan(0), plan(1), ...
  void Expect(int64_t count, SamplePlan plan);

  // Drops what was expected and cancels the work still outstanding for it.
  void Forget() { stream_.reset(); }

  // The pixel's index, or -1 when the poll ended the run while it waited: the
  // renderer then draws nothing more.
  int Evaluate(int x, int y);

  const EvaluationContext& Context() const { return context_; }
  EvaluationPool* Pool() const { return pool_; }
  EvaluatorPath Path() const { return path_; }
  const std::function<bool()>& RunPoll() const { return poll_; }

  // Work of the renderer's own that the pool does for this run (the edge trace
  // worked out ahead); EndJob, or the end of the run, cancels it at once.
  void StartJob(std::shared_ptr<PoolJob> job);
  void EndJob();

  // The run is over: the expected samples and the job are both cancelled.
  void ForgetAll() {
    Forget();
    EndJob();
  }

 private:
  const EvaluationContext& context_;
  EvaluationPool* pool_;
  EvaluatorPath path_;
  std::function<bool()> poll_;
  const std::atomic<bool>* stop_;
  std::unique_ptr<SampleStream> stream_;
  std::shared_ptr<PoolJob> job_;
  int64_t next_ = 0;
};

}  // namespace vexalon
