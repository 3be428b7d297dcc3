// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/evaluation_pool.h"

#include <algorithm>
#include <system_error>

#include "common/usable_cpus.h"
#include "engine/pool_job.h"

namespace vexalon {

EvaluationPool::EvaluationPool(int threads) {
  if (threads < 2) return;
  // A thread the system will not start (no memory for its stack, a process limit) leaves the
  // work to those that did start; with none the renderer evaluates everything itself.
  try {
    for (int n = 0; n < threads; ++n) workers_.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
  }
}

EvaluationPool::~EvaluationPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& job : jobs_) job->Cancelled = true;
  }
  workAvailable_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int EvaluationPool::DefaultThreads() {
  return UsableCpuCount();
}

void EvaluationPool::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
}

void EvaluationPool::Register(std::shared_ptr<PoolJob> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  WorkChanged();
}

void EvaluationPool::WorkChanged() {
  workEpoch_.fetch_add(1, std::memory_order_release);
  if (sleeping_ > 0) workAvailable_.notify_all();
}

bool EvaluationPool::SpinForWork(uint64_t seen) {
  for (int spin = 0; spin < 4000; ++spin) {
    if (workEpoch_.load(std::memory_order_acquire) != seen) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return false;
}

void EvaluationPool::Unregister(const PoolJob* job) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found =
      std::find_if(jobs_.begin(), jobs_.end(), [job](const auto& j) { return j.get() == job; });
  if (found == jobs_.end()) return;
  (*found)->Cancelled = true;
  jobs_.erase(found);
}

void EvaluationPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    // The newest job first: what the renderer asked for last is what it
    // waits for now.
    std::shared_ptr<PoolJob> job;
    for (auto j = jobs_.rbegin(); j != jobs_.rend(); ++j) {
      if ((*j)->Claimable()) {
        job = *j;
        break;
      }
    }
    if (!job) {
      if (busy_ == 0) idle_.notify_all();
      const uint64_t seen = workEpoch_.load(std::memory_order_acquire);
      lock.unlock();
      const bool changed = SpinForWork(seen);
      lock.lock();
      if (changed || stopping_ || workEpoch_.load(std::memory_order_acquire) != seen) continue;
      ++sleeping_;
      workAvailable_.wait(lock);
      --sleeping_;
      continue;
    }
    ++busy_;
    job->RunPiece(*this, lock);
    --busy_;
    job.reset();  // a job given up meanwhile ends here; its destructor needs no lock
    if (busy_ == 0) idle_.notify_all();
  }
}

}  // namespace vexalon
