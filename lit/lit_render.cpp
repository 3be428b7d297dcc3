// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_render.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "lit/lit_shade.h"
#include "lit/lit_tiles.h"
#include "lit/sample_trace.h"

namespace vexalon {

namespace {

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The record without the light point and the plain scan's block sizes, which move no surface.
ParameterRecord SurfaceFields(ParameterRecord p) {
  p.LightX = p.LightY = p.LightZ = 0.0f;
  p.HorizontalResolution = p.VerticalResolution = 0;
  return p;
}

bool SameLight(const ParameterRecord& a, const ParameterRecord& b) {
  return SameBits(a.LightX, b.LightX) && SameBits(a.LightY, b.LightY) &&
         SameBits(a.LightZ, b.LightZ);
}

// The blocks of a region, row by row from its top.
struct BlockGrid {
  LitRegion Region;
  int Side;
  int Across() const { return (Region.Width + Side - 1) / Side; }
  int Down() const { return (Region.Height + Side - 1) / Side; }
  int Count() const { return Across() * Down(); }
  LitRegion Block(int index) const {
    const int left = Region.Left + (index % Across()) * Side;
    const int top = Region.Top + (index / Across()) * Side;
    const int right = std::min(left + Side, Region.Left + Region.Width);
    const int bottom = std::min(top + Side, Region.Top + Region.Height);
    return {left, top, right - left, bottom - top};
  }
};

}  // namespace

LitChange ChangeBetween(const LitScene& a, const LitScene& b) {
  const LightingRecord &la = a.Lighting, &lb = b.Lighting;
  if (a.Width != b.Width || a.Height != b.Height || a.Supersample != b.Supersample ||
      !SameParameters(SurfaceFields(a.Context.Work), SurfaceFields(b.Context.Work)) ||
      !SameParameters(SurfaceFields(a.Context.Fractal), SurfaceFields(b.Context.Fractal)) ||
      !SameBits(la.FieldOfView, lb.FieldOfView))
    return LitChange::Trace;
  const bool shadows = la.Shadows != ShadowKind::Off || lb.Shadows != ShadowKind::Off;
  if (la.Shadows != lb.Shadows ||
      (la.Shadows == ShadowKind::Soft && !SameBits(la.Softness, lb.Softness)) ||
      (shadows && !SameLight(a.Context.Work, b.Context.Work)) ||
      ((la.AmbientOcclusion > 0.0f) != (lb.AmbientOcclusion > 0.0f)))
    return LitChange::Light;
  if (!SameLight(a.Context.Work, b.Context.Work) || la.ColourFrom != lb.ColourFrom ||
      la.Background != lb.Background || !SameBits(la.AmbientOcclusion, lb.AmbientOcclusion) ||
      !SameBits(la.Specular, lb.Specular) || !SameBits(la.Shininess, lb.Shininess) ||
      !SameBits(la.Fog, lb.Fog) || !SameBits(la.Exposure, lb.Exposure) ||
      std::memcmp(&a.Colours, &b.Colours, sizeof a.Colours) != 0)
    return LitChange::Shade;
  return LitChange::None;
}

LitPicture::LitPicture(LitRegion region) : Region(region) {
  const std::size_t size = std::size_t(region.Width) * std::size_t(region.Height);
  for (auto& plane : Planes) plane.assign(size, 0.0f);
}

LitSamples::LitSamples(const LitScene& scene, LitRegion region)
    : region_(region), n_(scene.Supersample) {
  if (region.Left < 0 || region.Top < 0 || region.Width < 1 || region.Height < 1 ||
      region.Left + region.Width > scene.Width || region.Top + region.Height > scene.Height)
    throw std::invalid_argument("the region lies outside the picture");
  samples_.resize(std::size_t(region.Width) * std::size_t(region.Height) * std::size_t(n_ * n_));
}

void LitSamples::TraceBlock(const LitScene& scene, Work work, LitRegion block,
                            const std::atomic<bool>& stop, const std::atomic<bool>* outerStop,
                            bool& finished, MarchCount& count) {
  const int n = n_;
  const int stride = region_.Width * n;
  const int across = block.Width * n;
  const auto sample = [&](int index, double& x, double& y) {
    const int sampleRow = index / across, sampleColumn = index % across;
    const int row = block.Top + sampleRow / n, j = sampleRow % n;
    const int column = block.Left + sampleColumn / n, i = sampleColumn % n;
    // Sample row j of the pixel row, from its top; the samples lie at the centres of the
    // pixel's N x N cells around the classic ray's start point.
    y = double(scene.Height - 1 - row) + (double(n - 1 - j) + 0.5) / n - 0.5;
    x = double(column) + (double(i) + 0.5) / n - 0.5;
    return samples_.data() + std::size_t((row - region_.Top) * n + j) * std::size_t(stride) +
           std::size_t((column - region_.Left) * n + i);
  };
  finished = TraceSamples(
      scene, work == Work::Light ? SampleTrace::Work::Light : SampleTrace::Work::Surface,
      across * block.Height * n, sample, &stop, outerStop, count);
}

bool LitSamples::Run(const LitScene& scene, Work work, const LitRunOptions& options) {
  if (scene.Supersample != n_)
    throw std::invalid_argument("the scene's supersampling differs from the samples'");
  const BlockGrid grid{region_, options.Block > 0 ? options.Block : 32};
  std::mutex spentMutex;
  MarchCount spent;
  const TileWork tile = [&](int index, const std::atomic<bool>& stop) {
    bool finished = false;
    MarchCount count;
    TraceBlock(scene, work, grid.Block(index), stop, options.Stop, finished, count);
    std::lock_guard<std::mutex> lock(spentMutex);
    spent.Evaluations += count.Evaluations;
    spent.Iterations += count.Iterations;
    return finished;
  };
  const auto done = [&](int index) {
    if (options.BlockDone) options.BlockDone(grid.Block(index));
  };
  const bool complete = RunTiles(options.Pool, grid.Count(), tile, done, options.Stop);
  spent_ = spent;
  return complete;
}

bool LitSamples::Trace(const LitScene& scene, const LitRunOptions& options) {
  draftBlock_ = 0;
  return Run(scene, Work::Surface, options);
}

bool LitSamples::Relight(const LitScene& scene, const LitRunOptions& options) {
  if (draftBlock_ > 0) return Trace(scene, options);
  return Run(scene, Work::Light, options);
}

bool LitSamples::TraceDraft(const LitScene& scene, int draftBlock, const LitRunOptions& options) {
  if (draftBlock < 1) draftBlock = 1;
  draftBlock_ = draftBlock;
  const BlockGrid grid{{0, 0, scene.Width, scene.Height}, draftBlock};
  // The draft blocks lie on the whole picture's grid, so that regions fit together.
  std::mutex spentMutex;
  MarchCount spent;
  const int n = n_;
  const int stride = region_.Width * n;
  const int firstRow = region_.Top / draftBlock,
            lastRow = (region_.Top + region_.Height - 1) / draftBlock;
  const int firstColumn = region_.Left / draftBlock;
  const int lastColumn = (region_.Left + region_.Width - 1) / draftBlock;
  // Groups of kGroup x kGroup draft blocks a tile, so that many samples are traced together.
  constexpr int kGroup = 16;
  const int blocksAcross = lastColumn - firstColumn + 1, blocksDown = lastRow - firstRow + 1;
  const int groupsAcross = (blocksAcross + kGroup - 1) / kGroup;
  const int count = groupsAcross * ((blocksDown + kGroup - 1) / kGroup);
  // The group's blocks, in draft blocks from the first of the region.
  struct Group {
    int Column, Row, Across, Down;
  };
  const auto groupOf = [&](int index) {
    const int column = (index % groupsAcross) * kGroup, row = (index / groupsAcross) * kGroup;
    return Group{column, row, std::min(kGroup, blocksAcross - column),
                 std::min(kGroup, blocksDown - row)};
  };
  const auto blockOf = [&](const Group& g, int k) {
    return grid.Block((firstRow + g.Row + k / g.Across) * grid.Across() + firstColumn + g.Column +
                      k % g.Across);
  };
  // The part of the region a rectangle of blocks covers.
  const auto within = [&](LitRegion first, LitRegion last) {
    const int left = std::max(first.Left, region_.Left);
    const int top = std::max(first.Top, region_.Top);
    const int right = std::min(last.Left + last.Width, region_.Left + region_.Width);
    const int bottom = std::min(last.Top + last.Height, region_.Top + region_.Height);
    return LitRegion{left, top, right - left, bottom - top};
  };
  const TileWork tile = [&](int index, const std::atomic<bool>& stop) {
    const Group g = groupOf(index);
    std::vector<LitSample> traced(std::size_t(g.Across * g.Down));
    MarchCount cost;
    // Each block's sample is its top-left pixel's classic ray.
    const auto sample = [&](int k, double& x, double& y) {
      const LitRegion block = blockOf(g, k);
      x = double(block.Left);
      y = double(scene.Height - 1 - block.Top);
      return &traced[std::size_t(k)];
    };
    if (!TraceSamples(scene, SampleTrace::Work::Draft, g.Across * g.Down, sample, &stop,
                      options.Stop, cost))
      return false;
    for (int k = 0; k < g.Across * g.Down; ++k) {
      const LitRegion part = within(blockOf(g, k), blockOf(g, k));
      for (int row = (part.Top - region_.Top) * n; row < (part.Top + part.Height - region_.Top) * n;
           ++row) {
        LitSample* out = samples_.data() + std::size_t(row) * std::size_t(stride);
        for (int column = (part.Left - region_.Left) * n;
             column < (part.Left + part.Width - region_.Left) * n; ++column)
          out[column] = traced[std::size_t(k)];
      }
    }
    std::lock_guard<std::mutex> lock(spentMutex);
    spent.Evaluations += cost.Evaluations;
    spent.Iterations += cost.Iterations;
    return true;
  };
  const auto done = [&](int index) {
    if (!options.BlockDone) return;
    const Group g = groupOf(index);
    options.BlockDone(within(blockOf(g, 0), blockOf(g, g.Across * g.Down - 1)));
  };
  const bool complete = RunTiles(options.Pool, count, tile, done, options.Stop);
  spent_ = spent;
  return complete;
}

LitPicture LitSamples::Shade(const LitScene& scene, EvaluationPool* pool) const {
  LitPicture picture(region_);
  const LitShading shading = LitShadingOf(scene);
  const int n = n_;
  const double count = double(n * n);
  const int stride = region_.Width * n;
  const LitCamera& camera = scene.Camera;
  constexpr int kRowsABand = 8;
  const int bands = (region_.Height + kRowsABand - 1) / kRowsABand;
  const TileWork band = [&](int index, const std::atomic<bool>&) {
    const int last = std::min(region_.Height, (index + 1) * kRowsABand);
    for (int row = index * kRowsABand; row < last; ++row) {
      for (int column = 0; column < region_.Width; ++column) {
        DVec3 colour{0.0, 0.0, 0.0}, normal{0.0, 0.0, 0.0};
        double shadow = 0.0, openness = 0.0;
        float depth = std::numeric_limits<float>::infinity();
        int hits = 0;
        for (int j = 0; j < n; ++j) {
          const double fromTop = (double(region_.Top + row) + (double(j) + 0.5) / n) / scene.Height;
          const LitSample* s = samples_.data() + std::size_t(row * n + j) * std::size_t(stride) +
                               std::size_t(column * n);
          for (int i = 0; i < n; ++i, ++s) {
            colour = colour + ShadeSample(scene, shading, *s, fromTop);
            if (!s->Hit) continue;
            ++hits;
            normal =
                normal + DVec3{double(s->Normal[0]), double(s->Normal[1]), double(s->Normal[2])};
            shadow = shadow + double(s->Shadow);
            openness = openness + double(s->Openness);
            if (s->Depth < depth) depth = s->Depth;
          }
        }
        const std::size_t at = picture.Offset(column, row);
        colour = colour * (1.0 / count);
        picture.Planes[LitPicture::Red][at] = float(colour.x);
        picture.Planes[LitPicture::Green][at] = float(colour.y);
        picture.Planes[LitPicture::Blue][at] = float(colour.z);
        picture.Planes[LitPicture::Alpha][at] = float(double(hits) / count);
        picture.Planes[LitPicture::Depth][at] = depth;
        if (hits == 0) continue;
        const DVec3 view = Normalised(ToViewDirection(camera, normal));
        picture.Planes[LitPicture::NormalX][at] = float(view.x);
        picture.Planes[LitPicture::NormalY][at] = float(view.y);
        picture.Planes[LitPicture::NormalZ][at] = float(view.z);
        picture.Planes[LitPicture::Shadow][at] = float(shadow / double(hits));
        picture.Planes[LitPicture::Occlusion][at] = float(openness / double(hits));
      }
    }
    return true;
  };
  RunTiles(pool, bands, band, nullptr, nullptr);
  return picture;
}

bool RenderLit(const LitScene& scene, LitRegion region, const LitRunOptions& options,
               LitPicture& picture) {
  LitSamples samples(scene, region);
  if (!samples.Trace(scene, options)) return false;
  picture = samples.Shade(scene, options.Pool);
  return true;
}

}  // namespace vexalon
