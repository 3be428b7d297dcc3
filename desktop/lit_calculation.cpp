// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/lit_calculation.h"

#include <algorithm>
#include <chrono>

#include "lit/lit_output.h"
#include "lit/lit_tiles.h"

namespace vexalon {

namespace {

using Clock = std::chrono::steady_clock;

// A run hands on what it drew at most this often, as the classic calculation does.
constexpr std::chrono::milliseconds kPostInterval(10);

int64_t Area(const LitRegion& r) {
  return int64_t(r.Width) * r.Height;
}

// The pixels of `region` of a width x height picture from the passes of a smaller picture of
// the same view: each pixel takes those of the small pixel it lies in.
LitPicture Enlarged(const LitPicture& small, LitRegion region, int width, int height) {
  LitPicture out(region);
  const int64_t sw = small.Region.Width, sh = small.Region.Height;
  for (int row = 0; row < region.Height; ++row) {
    const int sy = int(int64_t(region.Top + row) * sh / height);
    for (int column = 0; column < region.Width; ++column) {
      const int sx = int(int64_t(region.Left + column) * sw / width);
      const std::size_t from = small.Offset(sx, sy), to = out.Offset(column, row);
      for (int pass = 0; pass < LitPicture::kPasses; ++pass)
        out.Planes[pass][to] = small.Planes[pass][from];
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const LitTile> MakeLitTile(const LitScene& scene, LitPicture passes, bool draft) {
  TrueColourImage colours =
      LitToTrueColour(passes, 8, scene.Lighting.Background == BackgroundKind::Transparent);
  return std::make_shared<const LitTile>(LitTile{std::move(passes), std::move(colours), draft});
}

// One part of a run, its draft or its full picture, as the window is told of it: the tiles as
// they finish, or all at once at its end (a draft, swapped in whole; a picture only shaded
// again, which takes less than a frame or two), with its progress meanwhile.
class LitCalculation::Part {
 public:
  Part(uint64_t run, const Poster& post, Clock::time_point start, LitDraft draft, int block,
       bool whole)
      : post_(post), start_(start), whole_(whole), next_(Clock::now() + kPostInterval) {
    pending_.Run = run;
    pending_.Draft = draft;
    pending_.DraftBlock = block;
  }

  void Done(const std::shared_ptr<const LitTile>& tile, int64_t pixels) {
    if (tile) pending_.Tiles.push_back(tile);
    Progress(pixels);
  }
  void Progress(int64_t pixels) {
    pending_.Drawn += pixels;
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kPostInterval;
    pending_.Seconds = Seconds(now);
    if (!whole_) {
      if (post_(pending_, false)) pending_.Tiles.clear();
      return;
    }
    LitDrawn progress = pending_;
    progress.Tiles.clear();
    post_(progress, false);
  }
  void Finish() {
    pending_.Seconds = Seconds(Clock::now());
    post_(pending_, true);
    pending_.Tiles.clear();
  }

 private:
  double Seconds(Clock::time_point now) const {
    return std::chrono::duration<double>(now - start_).count();
  }

  const Poster& post_;
  const Clock::time_point start_;
  const bool whole_;
  Clock::time_point next_;
  LitDrawn pending_;
};

void LitCalculation::FitGrid(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  across_ = (width + kLitTile - 1) / kLitTile;
  down_ = (height + kLitTile - 1) / kLitTile;
  tiles_.clear();
  tiles_.resize(std::size_t(across_) * std::size_t(down_));
}

LitRegion LitCalculation::TileRegion(int tile) const {
  const int left = (tile % across_) * kLitTile, top = (tile / across_) * kLitTile;
  return {left, top, std::min(kLitTile, width_ - left), std::min(kLitTile, height_ - top)};
}

LitCalculation::Need LitCalculation::NeedOf(const Tile& tile, const LitScene& scene) const {
  if (!tile.Scene) return Need::Trace;
  const LitChange change = ChangeBetween(*tile.Scene, scene);
  if (change == LitChange::Trace) return Need::Trace;
  // Without its samples a tile can only be shown as it was.
  if (!tile.Samples) return change == LitChange::None && tile.LightValid ? Need::Keep : Need::Trace;
  if (change == LitChange::Light || !tile.LightValid) return Need::Relight;
  return change == LitChange::Shade ? Need::Shade : Need::Keep;
}

bool LitCalculation::Run(uint64_t run, const LitRequest& request, EvaluationPool& pool,
                         const std::atomic<bool>& stop, const Poster& post) {
  work_ = {};
  const Clock::time_point start = Clock::now();
  const auto scene = std::make_shared<const LitScene>(
      MakeLitScene(request.Fractal, request.Work, request.Lighting, request.Table, request.Width,
                   request.Height, request.Samples));
  FitGrid(request.Width, request.Height);
  const double samples = double(request.Width) * request.Height * request.Samples * request.Samples;
  keep_ = samples * sizeof(LitSample) <= double(keptBytes_);

  std::vector<Need> needs(tiles_.size());
  int traces = 0, relights = 0;
  for (std::size_t t = 0; t < tiles_.size(); ++t) {
    needs[t] = NeedOf(tiles_[t], *scene);
    traces += needs[t] == Need::Trace;
    relights += needs[t] == Need::Relight;
  }
  const int heavy = traces + relights;
  if (request.How != LitRequest::Mode::Full && 2 * heavy > int(tiles_.size())) {
    const bool surface = traces >= relights;
    const int block =
        surface ? std::max(1, request.SurfaceDraftBlock) : std::max(2, request.LightDraftBlock);
    Part draft(run, post, start, surface ? LitDraft::Surface : LitDraft::Light, block, true);
    if (!(surface ? SurfaceDraft(draft, request, pool, stop)
                  : LightDraft(draft, request, pool, stop)))
      return false;
    draft.Finish();
    if (request.How == LitRequest::Mode::DraftOnly) return true;
  }
  Part full(run, post, start, LitDraft::None, 0, heavy == 0);
  if (!Full(full, scene, needs, pool, stop)) return false;
  full.Finish();
  return true;
}

bool LitCalculation::Full(Part& part, const std::shared_ptr<const LitScene>& scene,
                          const std::vector<Need>& needs, EvaluationPool& pool,
                          const std::atomic<bool>& stop) {
  std::atomic<uint64_t> evaluations{0};
  const TileWork work = [&](int t, const std::atomic<bool>& cancel) {
    Tile& tile = tiles_[std::size_t(t)];
    const Need need = needs[std::size_t(t)];
    if (need == Need::Keep) return true;
    LitRunOptions options;
    options.Stop = &cancel;
    if (need == Need::Trace) {
      tile.Scene.reset();
      tile.Shown.reset();
      tile.LightValid = false;
      if (!tile.Samples || tile.Samples->Supersample() != scene->Supersample)
        tile.Samples = std::make_unique<LitSamples>(*scene, TileRegion(t));
      if (!tile.Samples->Trace(*scene, options)) return false;
      evaluations += tile.Samples->Spent().Evaluations;
    } else if (need == Need::Relight) {
      tile.LightValid = false;
      if (!tile.Samples->Relight(*scene, options)) return false;
      evaluations += tile.Samples->Spent().Evaluations;
    }
    tile.Shown = MakeLitTile(*scene, tile.Samples->Shade(*scene));
    tile.Scene = scene;
    tile.LightValid = true;
    if (!keep_) tile.Samples.reset();
    return true;
  };
  const auto done = [&](int t) {
    switch (needs[std::size_t(t)]) {
      case Need::Keep:
        ++work_.Kept;
        break;
      case Need::Shade:
        ++work_.Shaded;
        break;
      case Need::Relight:
        ++work_.Relit;
        break;
      case Need::Trace:
        ++work_.Traced;
        break;
    }
    part.Done(tiles_[std::size_t(t)].Shown, Area(TileRegion(t)));
  };
  const bool finished = RunTiles(&pool, int(tiles_.size()), work, done, &stop);
  work_.Evaluations += evaluations;
  return finished;
}

bool LitCalculation::SurfaceDraft(Part& part, const LitRequest& request, EvaluationPool& pool,
                                  const std::atomic<bool>& stop) {
  // One sample a pixel whatever the smoothing: a draft is for seeing the view move.
  const LitScene scene = MakeLitScene(request.Fractal, request.Work, request.Lighting,
                                      request.Table, request.Width, request.Height, 1);
  const int block = std::max(1, request.SurfaceDraftBlock);
  std::vector<std::shared_ptr<const LitTile>> tiles(tiles_.size());
  std::atomic<uint64_t> evaluations{0};
  const TileWork work = [&](int t, const std::atomic<bool>& cancel) {
    LitSamples samples(scene, TileRegion(t));
    LitRunOptions options;
    options.Stop = &cancel;
    if (!samples.TraceDraft(scene, block, options)) return false;
    evaluations += samples.Spent().Evaluations;
    tiles[std::size_t(t)] = MakeLitTile(scene, samples.Shade(scene), true);
    return true;
  };
  const auto done = [&](int t) {
    ++work_.Drafted;
    part.Done(tiles[std::size_t(t)], Area(TileRegion(t)));
  };
  const bool finished = RunTiles(&pool, int(tiles_.size()), work, done, &stop);
  work_.Evaluations += evaluations;
  return finished;
}

bool LitCalculation::LightDraft(Part& part, const LitRequest& request, EvaluationPool& pool,
                                const std::atomic<bool>& stop) {
  // The whole lighting, shadows and occlusion too, of a picture `block` times smaller.
  const int block = std::max(2, request.LightDraftBlock);
  const int width = std::max(1, (request.Width + block - 1) / block);
  const int height = std::max(1, (request.Height + block - 1) / block);
  const LitScene small = MakeLitScene(request.Fractal, request.Work, request.Lighting,
                                      request.Table, width, height, 1);
  LitSamples samples(small, {0, 0, width, height});
  LitRunOptions options;
  options.Pool = &pool;
  options.Stop = &stop;
  options.Block = 16;
  const int64_t scale = int64_t(request.Width) * request.Height / (int64_t(width) * height);
  options.BlockDone = [&](const LitRegion& done) { part.Progress(Area(done) * scale / 2); };
  if (!samples.Trace(small, options)) return false;
  work_.Evaluations += samples.Spent().Evaluations;
  const LitPicture picture = samples.Shade(small, &pool);
  std::vector<std::shared_ptr<const LitTile>> tiles(tiles_.size());
  const TileWork enlarge = [&](int t, const std::atomic<bool>&) {
    tiles[std::size_t(t)] =
        MakeLitTile(small, Enlarged(picture, TileRegion(t), request.Width, request.Height), true);
    return true;
  };
  // The enlarging is the other half of the draft's progress.
  const auto done = [&](int t) {
    ++work_.Drafted;
    part.Done(tiles[std::size_t(t)], Area(TileRegion(t)) - Area(TileRegion(t)) / 2);
  };
  return RunTiles(&pool, int(tiles_.size()), enlarge, done, &stop);
}

}  // namespace vexalon
