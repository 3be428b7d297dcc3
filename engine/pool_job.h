// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <mutex>

namespace vexalon {

class EvaluationPool;

// Work that the pool's workers take in pieces: a renderer's planned samples, or
// the edge trace worked out ahead of its drawing.
class PoolJob {
 public:
  virtual ~PoolJob() = default;

  // With the pool's mutex held: whether a piece may be taken now.
  virtual bool Claimable() const = 0;

  // Called with the pool's mutex held when Claimable: takes one piece, does it
  // with `lock` released and returns with it held again.
  virtual void RunPiece(EvaluationPool& pool, std::unique_lock<std::mutex>& lock) = 0;

  // Set once the job's owner has given it up; its pieces then end early.
  std::atomic<bool> Cancelled{false};
};

}  // namespace vexalon
