// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "engine/parameter_record.h"

namespace vexalon {

// The steps by which the parameter record changed, for undo and redo. A step
// holds the record before and after it. The block sizes of the plain scan are
// no part of the history: a restored record keeps the ones set now.
class ParameterHistory {
 public:
  static constexpr std::size_t kDefaultCapacity = 1000;

  explicit ParameterHistory(std::size_t capacity = kDefaultCapacity);

  // A step from `before` to `after`; none when the two differ at most in the
  // block sizes. Drops the steps that were undone, and the oldest step when
  // the history is full.
  void Record(const ParameterRecord& before, const ParameterRecord& after);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }

  // The record before the last step done, with the block sizes of `current`;
  // none when nothing is left to undo.
  std::optional<ParameterRecord> Undo(const ParameterRecord& current);
  // The record after the last step undone, likewise.
  std::optional<ParameterRecord> Redo(const ParameterRecord& current);

 private:
  struct Step {
    ParameterRecord Before, After;
  };

  std::size_t capacity_;
  std::deque<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
};

}  // namespace vexalon
