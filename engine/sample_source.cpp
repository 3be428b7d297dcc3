// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sample_source.h"

#include "engine/evaluation_pool.h"
#include "engine/pool_job.h"

namespace vexalon {

SampleSource::~SampleSource() {
  EndJob();
}

void SampleSource::StartJob(std::shared_ptr<PoolJob> job) {
  EndJob();
  if (!pool_) return;
  job_ = std::move(job);
  pool_->Register(job_);
}

void SampleSource::EndJob() {
  if (!job_) return;
  pool_->Unregister(job_.get());
  job_.reset();
}

void SampleSource::Expect(int64_t count, SamplePlan plan) {
  stream_.reset();
  if (!pool_ || count <= 0) return;
  stream_ = std::make_unique<SampleStream>(*pool_, context_, path_, count, std::move(plan));
  next_ = 0;
}

int SampleSource::Evaluate(int x, int y) {
  if (stream_ && next_ < stream_->Count()) {
    const PixelCoordinate planned = stream_->Planned(next_);
    if (planned.x == x && planned.y == y) {
      const int index = stream_->Take(next_, poll_, stop_);
      if (index >= 0) ++next_;
      return index;
    }
    stream_.reset();  // the renderer left the plan
  }
  if (!stop_) return EvaluatePixel(context_, x, y);
  uint64_t iterations = 0;
  int index = -1;
  return EvaluatePixelCancellable(context_, x, y, iterations, *stop_, index) ? index : -1;
}

}  // namespace vexalon
