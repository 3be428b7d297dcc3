// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/picture_sink.h"

namespace vexalon {

// One render into two sinks, say a frame's file and the video: each takes every piece.
// Either may be absent.
class SinkPair : public PictureSink {
 public:
  SinkPair(PictureSink* first, PictureSink* second) : first_(first), second_(second) {}

  IoResult Begin(const RenderSettings& settings, int threads) override {
    IoResult begun = first_ ? first_->Begin(settings, threads) : IoResult::Success();
    if (begun && second_) begun = second_->Begin(settings, threads);
    return begun;
  }
  void TakeRows(const SmoothPiece& piece) override {
    if (first_) first_->TakeRows(piece);
    if (second_) second_->TakeRows(piece);
  }
  void TakeImage(const IndexedImage& image) override {
    if (first_) first_->TakeImage(image);
    if (second_) second_->TakeImage(image);
  }
  void TakeLit(const LitPicture& band) override {
    if (first_) first_->TakeLit(band);
    if (second_) second_->TakeLit(band);
  }
  // A mesh is written by its kind into one file: the first sink's.
  const MeshTarget* MeshFile() const override { return first_ ? first_->MeshFile() : nullptr; }
  void TakeMesh(const MeshOutcome& outcome) override {
    if (first_) first_->TakeMesh(outcome);
    if (second_) second_->TakeMesh(outcome);
  }

 private:
  PictureSink* const first_;
  PictureSink* const second_;
};

}  // namespace vexalon
