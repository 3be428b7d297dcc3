// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "engine/parameter_record.h"
#include "engine/scene_record.h"

namespace vexalon {

// The steps by which the parameters changed, for undo and redo. A step holds the
// records before and after it: the fractal record alone (a zoom, a turn: the
// lighting stays whatever it is), or both records (a loaded file). The block sizes
// of the plain scan are no part of the history: a restored record keeps the ones
// set now.
class ParameterHistory {
 public:
  static constexpr std::size_t kDefaultCapacity = 1000;

  explicit ParameterHistory(std::size_t capacity = kDefaultCapacity);

  // A step from `before` to `after`; none when the two differ at most in the
  // block sizes. Drops the steps that were undone, and the oldest step when
  // the history is full.
  void Record(const ParameterRecord& before, const ParameterRecord& after);
  void Record(const SceneRecord& before, const SceneRecord& after);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }

  // The records before the last step done, with the block sizes of `current`
  // and, for a step of the fractal record alone, its lighting; none when
  // nothing is left to undo.
  std::optional<SceneRecord> Undo(const SceneRecord& current);
  // The records after the last step undone, likewise.
  std::optional<SceneRecord> Redo(const SceneRecord& current);

  // The fractal record alone, for a history of fractal steps.
  std::optional<ParameterRecord> Undo(const ParameterRecord& current);
  std::optional<ParameterRecord> Redo(const ParameterRecord& current);

 private:
  struct Step {
    SceneRecord Before, After;
    bool WithLighting;  // false: the lighting is no part of the step
  };

  void Add(const Step& step);
  SceneRecord Restored(const SceneRecord& stored, bool withLighting,
                       const SceneRecord& current) const;

  std::size_t capacity_;
  std::deque<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
};

}  // namespace vexalon
