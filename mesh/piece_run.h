// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace vexalon {

class EvaluationPool;

// Work cut into numbered pieces, done by the pool's workers in any order while the caller does
// something else; a pool without workers has the caller do every piece in Wait. The pieces'
// results must not depend on which thread did them.
class PieceRun {
 public:
  explicit PieceRun(EvaluationPool& pool);
  ~PieceRun();
  PieceRun(const PieceRun&) = delete;
  PieceRun& operator=(const PieceRun&) = delete;

  void Start(int pieces, std::function<void(int)> work);
  // Returns once every piece is done; rethrows the first exception a piece threw.
  void Wait();
  // Start and Wait.
  void Run(int pieces, std::function<void(int)> work);

  class Job;

 private:
  EvaluationPool& pool_;
  std::shared_ptr<Job> job_;
};

}  // namespace vexalon
