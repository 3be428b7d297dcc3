// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/banded_edge_trace.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "engine/sample_source.h"

namespace vexalon {

namespace {

using Pixel = std::pair<int, int>;  // column, row from the top

uint64_t PixelKey(int column, int row) {
  return uint64_t(uint32_t(column)) << 32 | uint32_t(row);
}

}  // namespace

BandedEdgeTrace::BandedEdgeTrace(const EvaluationContext& context, EvaluationPool* pool,
                                 EvaluatorPath path, int width, int height, int minSubdivision,
                                 const std::array<bool, 256>& background)
    : context_(context),
      pool_(pool),
      path_(path),
      width_(width),
      height_(height),
      minSubdivision_(minSubdivision),
      background_(background) {}

uint64_t BandedEdgeTrace::Key(const Rectangle& r) {
  return uint64_t(uint16_t(r.Left)) << 48 | uint64_t(uint16_t(r.Top)) << 32 |
         uint64_t(uint16_t(r.Right)) << 16 | uint64_t(uint16_t(r.Bottom));
}

bool BandedEdgeTrace::Evaluate(const std::vector<Pixel>& pixels, std::vector<uint8_t>& indices,
                               const std::function<bool()>& poll) const {
  indices.resize(pixels.size());
  if (pixels.empty()) return true;
  SampleSource samples(context_, pool_, path_, poll);
  const int bottomUp = height_ - 1;
  samples.Expect(int64_t(pixels.size()), [&pixels, bottomUp](int64_t k) {
    const Pixel& p = pixels[std::size_t(k)];
    return PixelCoordinate{int32_t(p.first), int32_t(bottomUp - p.second)};
  });
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    if ((k & 1023) == 0 && !poll()) return false;
    const int n = samples.Evaluate(pixels[k].first, bottomUp - pixels[k].second);
    if (n < 0) return false;
    indices[k] = uint8_t(n);
  }
  return true;
}

int BandedEdgeTrace::Known(int column, int row) const {
  if (row >= top_ && row < end_) {
    const int16_t index = bandIndices_[std::size_t(row - top_) * width_ + column];
    return index >= 0 ? index : -1;
  }
  if (row < end_) return -1;
  const auto found = below_.find(PixelKey(column, row));
  return found == below_.end() ? -1 : found->second;
}

void BandedEdgeTrace::Keep(int column, int row, uint8_t index) {
  if (row >= top_ && row < end_) {
    bandIndices_[std::size_t(row - top_) * width_ + column] = index;
  } else if (row >= end_) {
    below_[PixelKey(column, row)] = index;
  }
}

bool BandedEdgeTrace::DecideAll(const std::vector<Rectangle>& list,
                                const std::function<bool()>& poll) {
  std::vector<Rectangle> open;
  std::vector<Pixel> pixels;
  std::unordered_set<uint64_t> listed;  // outside the band, which marks its own
  auto add = [&](int x, int y) {
    if (Known(x, y) >= 0) return;
    if (y >= top_ && y < end_) {
      int16_t& entry = bandIndices_[std::size_t(y - top_) * width_ + x];
      if (entry == -2) return;
      entry = -2;
    } else if (!listed.insert(PixelKey(x, y)).second) {
      return;
    }
    pixels.emplace_back(x, y);
  };
  for (const Rectangle& r : list) {
    if (decided_.count(Key(r))) continue;
    open.push_back(r);
    for (int x = r.Left; x <= r.Right; ++x) {
      add(x, r.Top);
      add(x, r.Bottom);
    }
    for (int y = r.Top + 1; y < r.Bottom; ++y) {
      add(r.Left, y);
      add(r.Right, y);
    }
  }
  if (open.empty()) return true;
  std::vector<uint8_t> indices;
  if (!Evaluate(pixels, indices, poll)) return false;
  std::unordered_map<uint64_t, uint8_t> above;  // pixels above the band, for this batch alone
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    const Pixel& p = pixels[k];
    if (p.second < top_) {
      above[PixelKey(p.first, p.second)] = indices[k];
    } else {
      Keep(p.first, p.second, indices[k]);
    }
  }
  for (const Rectangle& r : open) {
    bool anyBackground = false, anyOther = false;
    auto classify = [&](int x, int y) {
      const int known = Known(x, y);
      const uint8_t index = known >= 0 ? uint8_t(known) : above.at(PixelKey(x, y));
      (background_[index] ? anyBackground : anyOther) = true;
    };
    for (int x = r.Left; x <= r.Right; ++x) {
      classify(x, r.Top);
      classify(x, r.Bottom);
    }
    for (int y = r.Top + 1; y < r.Bottom; ++y) {
      classify(r.Left, y);
      classify(r.Right, y);
    }
    const Decision decision = !anyBackground || r.Right - r.Left < 5 || r.Bottom - r.Top < 5
                                  ? Decision::EvaluateInterior
                              : anyOther || r.Depth < minSubdivision_ ? Decision::Split
                                                                      : Decision::FillBackground;
    decided_[Key(r)] = {r, decision};
  }
  return true;
}

bool BandedEdgeTrace::Rows(int top, int rows, uint8_t* out, const std::function<bool()>& poll) {
  const int end = top + rows;
  // The pixels evaluated for the decisions of earlier bands that lie in this one.
  top_ = top;
  end_ = end;
  bandIndices_.assign(std::size_t(width_) * std::size_t(rows), -1);
  for (auto it = below_.begin(); it != below_.end();) {
    const int column = int(it->first >> 32), row = int(uint32_t(it->first));
    if (row >= end) {
      ++it;
      continue;
    }
    if (row >= top) bandIndices_[std::size_t(row - top) * width_ + column] = it->second;
    it = below_.erase(it);
  }
  // Decisions of rectangles whose interiors end above this band are no longer asked for.
  for (auto it = decided_.begin(); it != decided_.end();) {
    it = it->second.first.Bottom - 1 < top ? decided_.erase(it) : std::next(it);
  }
  // Whether a rectangle's interior (its rows but the border's) reaches into the band.
  auto reaches = [&](const Rectangle& r) { return r.Top + 1 < end && r.Bottom - 1 >= top; };
  std::vector<uint8_t> filled(std::size_t(width_) * std::size_t(rows), 0);
  std::vector<Rectangle> level;
  const Rectangle whole{0, 0, width_ - 1, height_ - 1, 1};
  if (reaches(whole)) level.push_back(whole);
  while (!level.empty()) {
    if (!DecideAll(level, poll)) return false;
    std::vector<Rectangle> next;
    for (const Rectangle& r : level) {
      const Decision decision = decided_.at(Key(r)).second;
      if (decision == Decision::FillBackground) {
        for (int y = std::max(r.Top + 1, top); y <= std::min(r.Bottom - 1, end - 1); ++y) {
          std::fill_n(filled.begin() + std::ptrdiff_t(std::size_t(y - top) * width_ + r.Left + 1),
                      r.Right - r.Left - 1, uint8_t(1));
        }
      } else if (decision == Decision::Split) {
        const int mx = (r.Left + r.Right) / 2;
        const int my = (r.Top + r.Bottom) / 2;
        const Rectangle quarters[4] = {{r.Left, r.Top, mx, my, r.Depth + 1},
                                       {mx, r.Top, r.Right, my, r.Depth + 1},
                                       {mx, my, r.Right, r.Bottom, r.Depth + 1},
                                       {r.Left, my, mx, r.Bottom, r.Depth + 1}};
        for (const Rectangle& q : quarters) {
          if (reaches(q)) next.push_back(q);
        }
      }
    }
    level = std::move(next);
  }
  // The band's other pixels, evaluated in batches: memory for a batch, whatever the band.
  std::fill_n(out, std::size_t(width_) * std::size_t(rows), uint8_t(0));
  constexpr std::size_t kBatch = std::size_t(1) << 20;
  std::vector<Pixel> pixels;
  std::vector<uint8_t> indices;
  auto flush = [&] {
    if (!Evaluate(pixels, indices, poll)) return false;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
      out[std::size_t(pixels[k].second - top) * width_ + pixels[k].first] = indices[k];
    }
    pixels.clear();
    return true;
  };
  for (int y = top; y < end; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::size_t at = std::size_t(y - top) * width_ + x;
      if (filled[at]) continue;
      if (bandIndices_[at] >= 0) {
        out[at] = uint8_t(bandIndices_[at]);
      } else {
        pixels.emplace_back(x, y);
      }
    }
    if (pixels.size() >= kBatch && !flush()) return false;
  }
  if (!flush()) return false;
  bandIndices_ = {};
  return true;
}

}  // namespace vexalon
