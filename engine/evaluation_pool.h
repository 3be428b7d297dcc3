// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexalon {

class PoolJob;

// Worker threads that evaluate samples ahead of a renderer. Work always goes to
// the newest job first: the renderer waits for what it asked for last.
class EvaluationPool {
 public:
  // `threads` evaluating threads. A pool of 1 has no workers: the renderer
  // evaluates everything itself. Otherwise that many workers evaluate and the
  // renderer only draws and polls, so that it stays responsive however long a
  // single pixel takes. Threads the system will not start are left out: Threads()
  // tells how many run.
  explicit EvaluationPool(int threads);
  ~EvaluationPool();
  EvaluationPool(const EvaluationPool&) = delete;
  EvaluationPool& operator=(const EvaluationPool&) = delete;

  int Threads() const { return workers_.empty() ? 1 : int(workers_.size()); }
  bool HasWorkers() const { return !workers_.empty(); }

  // Blocks until no worker is evaluating anything (for tests and shutdown).
  void WaitIdle();

  // One thread per processor the process may use (its CPU affinity).
  static int DefaultThreads();

  // Hands a job to the workers; Unregister cancels it and drops it at once (a
  // worker busy on one of its pieces keeps the job alive until it is done).
  void Register(std::shared_ptr<PoolJob> job);
  void Unregister(const PoolJob* job);

  // The mutex that guards every job's claims and completions.
  std::mutex& Mutex() { return mutex_; }
  // Called with the mutex held whenever work may have become available.
  void WorkChanged();

 private:
  void WorkerLoop();
  // Spins a little for new work before sleeping: a trace hands out many small
  // jobs, and waking a sleeping thread costs as much as a few pixels.
  bool SpinForWork(uint64_t seen);

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<PoolJob>> jobs_;  // oldest first
  std::vector<std::thread> workers_;
  int busy_ = 0;
  int sleeping_ = 0;
  bool stopping_ = false;
  std::atomic<uint64_t> workEpoch_{0};
};

}  // namespace vexalon
