// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_tiles.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/pool_job.h"

namespace vexalon {

namespace {

// The tiles of one run as the pool's workers take them. Every member but the flags is guarded
// by the pool's mutex.
class TileJob : public PoolJob {
 public:
  TileJob(int count, const TileWork& work) : count_(count), work_(work) {}

  bool Claimable() const override { return next_ < count_ && !Cancelled; }

  void RunPiece(EvaluationPool&, std::unique_lock<std::mutex>& lock) override {
    const int tile = next_++;
    ++running_;
    lock.unlock();
    const bool finished = work_(tile, Cancelled);
    lock.lock();
    --running_;
    if (finished)
      finished_.push_back(tile);
    else
      ++abandoned_;
    changed_.notify_all();
  }

  int count_;
  const TileWork& work_;
  int next_ = 0;
  int running_ = 0;
  int abandoned_ = 0;
  int reported_ = 0;
  std::vector<int> finished_;  // not yet reported
  std::condition_variable changed_;
};

bool Stopped(const std::atomic<bool>* stop) {
  return stop && stop->load(std::memory_order_relaxed);
}

}  // namespace

bool RunTiles(EvaluationPool* pool, int count, const TileWork& work,
              const std::function<void(int)>& done, const std::atomic<bool>* stop) {
  if (!pool || !pool->HasWorkers()) {
    static const std::atomic<bool> never{false};
    for (int tile = 0; tile < count; ++tile) {
      if (Stopped(stop) || !work(tile, stop ? *stop : never)) return false;
      if (done) done(tile);
    }
    return true;
  }
  auto job = std::make_shared<TileJob>(count, work);
  pool->Register(job);
  std::unique_lock<std::mutex> lock(pool->Mutex());
  bool stopped = false;
  while (job->reported_ < count) {
    if (!stopped && Stopped(stop)) {
      stopped = true;
      lock.unlock();
      pool->Unregister(job.get());  // no tile starts any more; running ones see Cancelled
      lock.lock();
    }
    if (stopped) {
      if (job->running_ == 0) return false;
    } else if (job->reported_ + int(job->finished_.size()) + job->abandoned_ >= count &&
               job->finished_.empty()) {
      break;
    }
    if (job->finished_.empty()) {
      job->changed_.wait_for(lock, std::chrono::milliseconds(5));
      continue;
    }
    std::vector<int> ready;
    ready.swap(job->finished_);
    job->reported_ += int(ready.size());
    if (stopped) continue;
    lock.unlock();
    if (done)
      for (int tile : ready) done(tile);
    lock.lock();
  }
  const bool complete = job->reported_ == count;
  lock.unlock();
  pool->Unregister(job.get());
  return complete && !Stopped(stop);
}

}  // namespace vexalon
