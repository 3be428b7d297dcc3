// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "lit/lit_picture.h"
#include "lit/lit_sample.h"
#include "lit/lit_scene.h"

namespace vexalon {

class EvaluationPool;

// How a lit run is carried out; none of it changes a bit of the result.
struct LitRunOptions {
  EvaluationPool* Pool = nullptr;  // null, or a pool without workers: the calling thread alone
  // Set from anywhere to end the run within a sample; the run then returns false.
  const std::atomic<bool>* Stop = nullptr;
  // Called on the calling thread with each finished block (pixels of the whole picture).
  std::function<void(const LitRegion& block)> BlockDone;
  int Block = 32;  // side of the blocks the work is cut into, pixels
};

// What a change of settings needs of a picture already traced.
enum class LitChange {
  None,
  Shade,  // colours, palette, specular light, fog, exposure, background, occlusion strength
  Light,  // shadows, softness, the light point, occlusion switched on or off: those rays again
  Trace,  // anything that moves the surface: everything again
};

LitChange ChangeBetween(const LitScene& before, const LitScene& after);

// The kept samples of a region of a lit picture: N x N a pixel, sample rows from the top, each
// sample row from the left. The samples depend only on the scene and their place in the whole
// picture, so any layout of regions, bands and threads gives the same bits.
class LitSamples {
 public:
  LitSamples(const LitScene& scene, LitRegion region);

  const LitRegion& Region() const { return region_; }
  int Supersample() const { return n_; }
  bool Draft() const { return draftBlock_ > 0; }
  // The sample's column and row within the region's sample grid.
  const LitSample& At(int column, int row) const {
    return samples_[std::size_t(row) * std::size_t(region_.Width * n_) + std::size_t(column)];
  }

  // Surfaces and light of every sample. False when stopped: the samples are then incomplete.
  bool Trace(const LitScene& scene, const LitRunOptions& options);
  // A quick picture while the view moves: one sample a block of draftBlock x draftBlock pixels
  // (the block's top-left pixel, its first sample), no shadows, no occlusion and the normal
  // from the surface's gradient alone.
  bool TraceDraft(const LitScene& scene, int draftBlock, const LitRunOptions& options);
  // Shadows and occlusion again from the kept surfaces, for a change that needs only them.
  bool Relight(const LitScene& scene, const LitRunOptions& options);

  // The picture's passes from the kept samples.
  LitPicture Shade(const LitScene& scene, EvaluationPool* pool = nullptr) const;

  // Evaluations and orbit iterations the last trace spent.
  const MarchCount& Spent() const { return spent_; }

 private:
  enum class Work { Surface, Light, Draft };
  bool Run(const LitScene& scene, Work work, const LitRunOptions& options);
  void TraceBlock(const LitScene& scene, Work work, LitRegion block, const std::atomic<bool>& stop,
                  const std::atomic<bool>* outerStop, bool& finished, MarchCount& count);

  LitRegion region_;
  int n_;
  int draftBlock_ = 0;
  std::vector<LitSample> samples_;
  MarchCount spent_;
};

// Traces and shades a region in one go; false when stopped.
bool RenderLit(const LitScene& scene, LitRegion region, const LitRunOptions& options,
               LitPicture& picture);

}  // namespace vexalon
