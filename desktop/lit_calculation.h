// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/lighting_record.h"
#include "engine/parameter_record.h"
#include "image/indexed_image.h"
#include "image/true_colour_image.h"
#include "lit/lit_picture.h"
#include "lit/lit_render.h"

namespace vexalon {

// A tile of a lit picture as the window shows it: the passes of its pixels and their sRGB
// colours (8 bits a component, with the coverage as opacity where the background is
// transparent), exactly as vexalon-render makes them. Never changed once made, so the
// calculation thread and the window share it.
struct LitTile {
  LitPicture Passes;
  TrueColourImage Colours;
  bool Draft = false;  // a draft's, not the full picture's
};

// Side of the tiles, in pixels: each is traced on one worker, kept with its samples and handed
// to the window whole. Tiles lie on this grid of the whole picture, drafts' too.
inline constexpr int kLitTile = 32;

// What a lit run of the window draws.
struct LitRequest {
  ParameterRecord Fractal{}, Work{};
  LightingRecord Lighting = kDefaultLighting;
  ColorTable Table{};
  int Width = 1, Height = 1;  // the picture, in pixels
  int Samples = 1;            // N x N samples a pixel (the window's smoothing)
  enum class Mode {
    Full,        // the full picture, growing tile by tile
    DraftFirst,  // a draft first where most of the picture must be traced, then the full one
    DraftOnly,   // only the draft (while the view or the light moves); where the kept samples
                 // need only shading again, the full picture, as it costs no more
  };
  Mode How = Mode::Full;
  int SurfaceDraftBlock = 4;  // a draft of a moved surface: one sample a block this size
  int LightDraftBlock = 4;    // a draft of moved shadows: the picture this many times smaller
};

// The two drafts: surfaces that moved (one sample a block, no shadows, no occlusion), and
// shadows or occlusion that changed on surfaces that stayed (the whole lighting at a fraction
// of the size).
enum class LitDraft { None, Surface, Light };

// What a run hands the window at a post: the tiles finished since the last one, and how far
// the run's part (its draft or its full picture) is.
struct LitDrawn {
  uint64_t Run = 0;
  std::vector<std::shared_ptr<const LitTile>> Tiles;
  LitDraft Draft = LitDraft::None;  // a draft's tiles (all at once) or its progress
  int DraftBlock = 0;
  int64_t Drawn = 0;  // pixels of the part done
  double Seconds = 0;
};

// The work of a run, in tiles; for the tests and the benchmarks.
struct LitWork {
  int Traced = 0;            // surfaces and light found anew
  int Relit = 0;             // shadows and occlusion again on the kept surfaces
  int Shaded = 0;            // coloured again from the kept samples alone
  int Kept = 0;              // shown as they were
  int Drafted = 0;           // tiles of a draft
  uint64_t Evaluations = 0;  // distance estimates and set tests of the traces and relights
};

// The lit pictures of the window's calculation thread. A picture is traced in tiles on the
// thread's pool; each tile keeps its samples (up to a memory budget) with the scene they were
// traced for, so that the next picture traces only what moved: a change of colours shades the
// kept samples again, one of shadows or occlusion relights them (ChangeBetween), and a tile
// that a stopped run left unfinished starts again.
class LitCalculation {
 public:
  // At most this much memory of kept samples; a larger picture (say 4 x 4 samples at 1920 x
  // 1080) keeps none and traces again at every change.
  static constexpr std::size_t kKeptSampleBytes = std::size_t(1) << 30;
  explicit LitCalculation(std::size_t keptBytes = kKeptSampleBytes) : keptBytes_(keptBytes) {}

  // Hands on what was drawn: with `whole` always, otherwise only when the window has taken
  // the last post; true when it was handed on (the tiles then leave `drawn`).
  using Poster = std::function<bool(LitDrawn& drawn, bool whole)>;

  // Draws the request on the pool; `stop` ends it within a sample of each tile being traced.
  // True when it finished; a stopped run posts nothing more. Throws std::bad_alloc when memory
  // runs out, std::invalid_argument for a request the lit renderer refuses.
  bool Run(uint64_t run, const LitRequest& request, EvaluationPool& pool,
           const std::atomic<bool>& stop, const Poster& post);

  const LitWork& LastWork() const { return work_; }

 private:
  enum class Need { Keep, Shade, Relight, Trace };
  struct Tile {
    std::unique_ptr<LitSamples> Samples;    // null: none kept
    std::shared_ptr<const LitScene> Scene;  // what its surfaces were traced for; null: none
    bool LightValid = false;                // its shadows and occlusion are Scene's
    std::shared_ptr<const LitTile> Shown;   // its picture in Scene
  };
  class Part;

  void FitGrid(int width, int height);
  LitRegion TileRegion(int tile) const;
  Need NeedOf(const Tile& tile, const LitScene& scene) const;
  bool Full(Part& part, const std::shared_ptr<const LitScene>& scene,
            const std::vector<Need>& needs, EvaluationPool& pool, const std::atomic<bool>& stop);
  bool SurfaceDraft(Part& part, const LitRequest& request, EvaluationPool& pool,
                    const std::atomic<bool>& stop);
  bool LightDraft(Part& part, const LitRequest& request, EvaluationPool& pool,
                  const std::atomic<bool>& stop);

  const std::size_t keptBytes_;
  int width_ = 0, height_ = 0, across_ = 0, down_ = 0;
  bool keep_ = true;
  std::vector<Tile> tiles_;
  LitWork work_;
};

// A tile's picture: its passes and their colours.
std::shared_ptr<const LitTile> MakeLitTile(const LitScene& scene, LitPicture passes,
                                           bool draft = false);

}  // namespace vexalon
