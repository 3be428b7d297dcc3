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
  Add({SceneRecord{before}, SceneRecord{after}, false});
}

void ParameterHistory::Record(const SceneRecord& before, const SceneRecord& after) {
  if (SameLighting(before.Lighting, after.Lighting)) return Record(before.Fractal, after.Fractal);
  Add({before, after, true});
}

void ParameterHistory::Add(const Step& step) {
  steps_.resize(done_);
  steps_.push_back(step);
  if (steps_.size() > capacity_) steps_.pop_front();
  done_ = steps_.size();
}

SceneRecord ParameterHistory::Restored(const SceneRecord& stored, bool withLighting,
                                       const SceneRecord& current) const {
  return {WithBlockSizes(stored.Fractal, current.Fractal),
          withLighting ? stored.Lighting : current.Lighting};
}

std::optional<SceneRecord> ParameterHistory::Undo(const SceneRecord& current) {
  if (!CanUndo()) return std::nullopt;
  --done_;
  return Restored(steps_[done_].Before, steps_[done_].WithLighting, current);
}

std::optional<SceneRecord> ParameterHistory::Redo(const SceneRecord& current) {
  if (!CanRedo()) return std::nullopt;
  ++done_;
  return Restored(steps_[done_ - 1].After, steps_[done_ - 1].WithLighting, current);
}

std::optional<ParameterRecord> ParameterHistory::Undo(const ParameterRecord& current) {
  const std::optional<SceneRecord> scene = Undo(SceneRecord{current});
  if (!scene) return std::nullopt;
  return scene->Fractal;
}

std::optional<ParameterRecord> ParameterHistory::Redo(const ParameterRecord& current) {
  const std::optional<SceneRecord> scene = Redo(SceneRecord{current});
  if (!scene) return std::nullopt;
  return scene->Fractal;
}

}  // namespace vexalon
