#pragma once

#include <cstdint>
#include <memory>

#include "engine/pixel_batch.h"
#include "engine/sample_stream.h"

namespace vexalon {

class EvaluationPool;

// Where a renderer gets the index of each pixel it draws. Told what comes next,
// it has the pool evaluate ahead; a pixel asked for out of plan is evaluated on
// the spot. Either way the index is EvaluatePixel's.
class SampleSource {
 public:
  SampleSource(const EvaluationContext& context, EvaluationPool* pool, EvaluatorPath path)
      : context_(context), pool_(pool), path_(path) {}

  // The next `count` pixels asked for will be plan(0), plan(1), ...
  void Expect(int64_t count, SamplePlan plan);

  // Drops what was expected and cancels the work still outstanding for it.
  void Forget() { stream_.reset(); }

  int Evaluate(int x, int y);

  const EvaluationContext& Context() const { return context_; }

 private:
  const EvaluationContext& context_;
  EvaluationPool* pool_;
  EvaluatorPath path_;
  std::unique_ptr<SampleStream> stream_;
  int64_t next_ = 0;
};

}  // namespace vexalon
