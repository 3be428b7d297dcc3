// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/piece_run.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "engine/evaluation_pool.h"
#include "engine/pool_job.h"

namespace vexalon {

class PieceRun::Job : public PoolJob {
 public:
  Job(int pieces, std::function<void(int)> work) : pieces_(pieces), work_(std::move(work)) {}

  bool Claimable() const override { return next_ < pieces_; }

  void RunPiece(EvaluationPool&, std::unique_lock<std::mutex>& lock) override {
    const int piece = next_++;
    lock.unlock();
    std::exception_ptr failure;
    try {
      // A piece after a failure is skipped: the run is lost anyway.
      if (!failed_) work_(piece);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (failure) failed_ = true;
    if (++done_ == pieces_) finished_.notify_all();
  }

  // With the pool's mutex held.
  void WaitDone(std::unique_lock<std::mutex>& lock) {
    finished_.wait(lock, [this] { return done_ == pieces_; });
  }
  std::exception_ptr Failure() const { return failure_; }

 private:
  const int pieces_;
  std::function<void(int)> work_;
  int next_ = 0;
  int done_ = 0;
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;
  std::condition_variable finished_;
};

PieceRun::PieceRun(EvaluationPool& pool) : pool_(pool) {}

PieceRun::~PieceRun() {
  if (!job_) return;
  try {
    Wait();
  } catch (...) {
  }
}

void PieceRun::Start(int pieces, std::function<void(int)> work) {
  if (job_) Wait();
  job_ = std::make_shared<Job>(pieces, std::move(work));
  if (pieces > 0 && pool_.HasWorkers()) pool_.Register(job_);
}

void PieceRun::Wait() {
  if (!job_) return;
  std::shared_ptr<Job> job = std::move(job_);
  {
    std::unique_lock<std::mutex> lock(pool_.Mutex());
    // Without workers the caller does every piece itself.
    if (!pool_.HasWorkers()) {
      while (job->Claimable()) job->RunPiece(pool_, lock);
    }
    job->WaitDone(lock);
  }
  pool_.Unregister(job.get());
  if (job->Failure()) std::rethrow_exception(job->Failure());
}

void PieceRun::Run(int pieces, std::function<void(int)> work) {
  Start(pieces, std::move(work));
  Wait();
}

}  // namespace vexalon
