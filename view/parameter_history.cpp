// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/parameter_history.h"

namespace vexalon {

namespace {

ParameterRecord WithBlockSizes(ParameterRecord record, const ParameterRecord& current) {
  record.HorizontalResolution = current.HorizontalResolution;
  record.VerticalResolution = current.VerticalResolution;
  return record;
}

}  // namespace

ParameterHistory::ParameterHistory(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

void ParameterHistory::Record(const ParameterRecord& before, const ParameterRecord& after) {
  if (SameParameters(WithBlockSizes(before, after), after)) return;
  steps_.resize(done_);
  steps_.push_back({before, after});
  if (steps_.size() > capacity_) steps_.pop_front();
  done_ = steps_.size();
}

std::optional<ParameterRecord> ParameterHistory::Undo(const ParameterRecord& current) {
  if (!CanUndo()) return std::nullopt;
  --done_;
  return WithBlockSizes(steps_[done_].Before, current);
}

std::optional<ParameterRecord> ParameterHistory::Redo(const ParameterRecord& current) {
  if (!CanRedo()) return std::nullopt;
  ++done_;
  return WithBlockSizes(steps_[done_ - 1].After, current);
}

}  // namespace vexalon
