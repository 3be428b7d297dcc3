// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/trace_plan.h"

#include <algorithm>
#include <chrono>

#include "engine/evaluation_pool.h"

namespace vexalon {

namespace {

// Pixels a piece: as many as the vector path marches together.
constexpr int64_t kPiece = 64;
// Rectangles above this depth (and above the minimum subdivision, where every
// cross is needed anyway) have their crosses seeded: a few percent of the
// pixels at most, and the work that lets every worker start at once.
constexpr int kSeedDepth = 3;
// How often the renderer waiting for a pixel lets its poll run.
constexpr std::chrono::milliseconds kPollInterval(5);

bool Small(const TracePlan::Rectangle& r) {
  return r.Right - r.Left < 5 || r.Bottom - r.Top < 5;
}

std::array<TracePlan::Rectangle, 4> Quarters(const TracePlan::Rectangle& r) {
  const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2, d = r.Depth + 1;
  return {{{r.Left, r.Top, mx, my, d},
           {mx, r.Top, r.Right, my, d},
           {mx, my, r.Right, r.Bottom, d},
           {r.Left, my, mx, r.Bottom, d}}};
}

// Depth-first order: a rectangle's quarters come after it and before its
// next sibling, three bits a level.
uint64_t QuarterKey(uint64_t parentKey, int parentDepth, int quarter) {
  const int shift = 60 - 3 * (parentDepth - 1);
  return shift < 0 ? parentKey : parentKey + (uint64_t(quarter + 1) << shift);
}

// The heap's order: the task drawn first on top.
struct Later {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return a.Key != b.Key ? a.Key > b.Key : a.Seeded && !b.Seeded;
  }
};

}  // namespace

TracePlan::TracePlan(const EvaluationContext& context, EvaluatorPath path, int width, int height,
                     int minSubdivision, const std::array<bool, 256>& background,
                     std::shared_ptr<TraceMask> mask)
    : context_(context),
      path_(path),
      height_(height),
      minSubdivision_(minSubdivision),
      background_(background),
      mask_(std::move(mask)) {
  const Rectangle image{0, 0, width - 1, height - 1, 1};
  auto done = std::make_shared<Group>();
  done->Parent = image;
  done->Key = 0;
  done->IsImage = true;
  Task border = MakeTask(Region::ImageBorder, image, 0, done);
  done->Remaining = border.Pieces;
  Seed(image, 0, std::max(minSubdivision, kSeedDepth));
  if (border.Pieces > 0) {
    Push(std::move(border));
  } else {
    std::vector<Task> born;
    Finish(*done, born);
    for (Task& t : born) Push(std::move(t));
  }
}

void TracePlan::Seed(const Rectangle& r, uint64_t key, int belowDepth) {
  if (r.Depth >= belowDepth || Small(r)) return;
  const auto quarters = Quarters(r);
  if (std::all_of(quarters.begin(), quarters.end(), Small)) return;
  auto done = std::make_shared<Group>();
  done->Parent = r;
  done->Key = key;
  done->IsImage = false;
  Task cross = MakeTask(Region::Cross, r, key, done);
  cross.Seeded = true;
  done->Remaining = cross.Pieces + 1;  // and the rectangle's decision to split
  seeded_[key] = done;
  Push(std::move(cross));
  for (int q = 0; q < 4; ++q) {
    Seed(quarters[std::size_t(q)], QuarterKey(key, r.Depth, q), belowDepth);
  }
}

TracePlan::Group* TracePlan::SeededCross(const Rectangle& r, uint64_t key) const {
  const auto found = seeded_.find(key);
  if (found == seeded_.end()) return nullptr;
  const Rectangle& p = found->second->Parent;
  const bool same = p.Left == r.Left && p.Top == r.Top && p.Right == r.Right &&
                    p.Bottom == r.Bottom && p.Depth == r.Depth;
  return same ? found->second.get() : nullptr;
}

TracePlan::Task TracePlan::MakeTask(Region kind, const Rectangle& r, uint64_t key,
                                    std::shared_ptr<Group> done) const {
  const int64_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  int64_t pixels = 0;
  switch (kind) {
    case Region::ImageBorder:
      pixels = 2 * (w + h);
      break;
    case Region::Cross:
      pixels = (h - 1) + (w - 2);
      break;
    case Region::Interior:
      pixels = std::max<int64_t>(w - 1, 0) * std::max<int64_t>(h - 1, 0);
  }
  return {key, false, kind, r, 0, (pixels + kPiece - 1) / kPiece, pixels, std::move(done)};
}

// The k-th pixel of a task's region, in the order the renderer draws it.
PixelCoordinate TracePlan::PixelOf(const Task& task, int64_t k) const {
  const Rectangle& r = task.Rect;
  int column = 0, row = 0;
  switch (task.Kind) {
    case Region::ImageBorder: {
      const int64_t rows = 2 * int64_t(r.Right - r.Left);
      if (k < rows) {
        column = r.Left + int(k / 2) + int(k % 2);
        row = k % 2 ? r.Bottom : r.Top;
      } else {
        k -= rows;
        column = k % 2 ? r.Right : r.Left;
        row = r.Top + int(k / 2) + int(1 - k % 2);
      }
      break;
    }
    case Region::Cross: {
      const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
      const int64_t columnPixels = r.Bottom - r.Top - 1;
      if (k < columnPixels) {
        column = mx;
        row = r.Top + 1 + int(k);
      } else {
        column = r.Left + 1 + int(k - columnPixels);
        if (column >= mx) ++column;
        row = my;
      }
      break;
    }
    case Region::Interior: {
      const int64_t rows = r.Bottom - r.Top - 1;
      column = r.Left + 1 + int(k / rows);
      row = r.Top + 1 + int(k % rows);
      break;
    }
  }
  return {int32_t(column), int32_t(row)};
}

TracePlan::Decision TracePlan::Decide(const Rectangle& r) const {
  bool anyBackground = false, anyOther = false;
  auto classify = [&](int column, int row) {
    const uint16_t cell = mask_->Get(column, row);
    if (background_[cell & TraceMask::kIndexBits]) {
      anyBackground = true;
    } else {
      anyOther = true;
    }
  };
  for (int x = r.Left; x <= r.Right; ++x) {
    classify(x, r.Top);
    if (r.Bottom != r.Top) classify(x, r.Bottom);
  }
  for (int y = r.Top + 1; y < r.Bottom; ++y) {
    classify(r.Left, y);
    if (r.Right != r.Left) classify(r.Right, y);
  }
  if (!anyBackground || Small(r)) return Decision::EvaluateInterior;
  if (anyOther || r.Depth < minSubdivision_) return Decision::Split;
  return Decision::FillBackground;
}

void TracePlan::Plan(const Rectangle& r, uint64_t key, std::vector<Task>& born) const {
  switch (Decide(r)) {
    case Decision::EvaluateInterior: {
      Task interior = MakeTask(Region::Interior, r, key, nullptr);
      if (interior.Pieces > 0) born.push_back(std::move(interior));
      return;
    }
    case Decision::Split: {
      const auto quarters = Quarters(r);
      // Quarters too small to split evaluate all their pixels whatever their
      // borders show: the cross and the four interiors are one region then.
      if (std::all_of(quarters.begin(), quarters.end(), Small)) {
        born.push_back(MakeTask(Region::Interior, r, key, nullptr));
        return;
      }
      if (Group* seeded = SeededCross(r, key)) {
        // The cross is under way already: the quarters follow when it is done.
        if (seeded->Remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) Finish(*seeded, born);
        return;
      }
      auto done = std::make_shared<Group>();
      done->Parent = r;
      done->Key = key;
      done->IsImage = false;
      Task cross = MakeTask(Region::Cross, r, key, done);
      done->Remaining = cross.Pieces;
      born.push_back(std::move(cross));
      return;
    }
    case Decision::FillBackground:
      return;
  }
}

void TracePlan::Finish(const Group& group, std::vector<Task>& born) const {
  if (group.IsImage) {
    Plan(group.Parent, group.Key, born);
    return;
  }
  const auto quarters = Quarters(group.Parent);
  for (int q = 0; q < 4; ++q) {
    Plan(quarters[std::size_t(q)], QuarterKey(group.Key, group.Parent.Depth, q), born);
  }
}

void TracePlan::Push(Task task) {
  heap_.push_back(std::move(task));
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void TracePlan::EvaluatePiece(const Task& task, int64_t piece) {
  const int64_t first = piece * kPiece;
  PixelCoordinate pixels[kPiece] = {};
  uint8_t indices[kPiece];
  int n = 0;
  for (int64_t k = first; k < std::min(first + kPiece, task.Pixels); ++k) {
    const PixelCoordinate p = PixelOf(task, k);
    // A seeded cross may lie inside an interior that is evaluated.
    if (mask_->Get(p.x, p.y) & TraceMask::kKnown) continue;
    pixels[n++] = {p.x, int32_t(height_ - 1 - p.y)};
  }
  EvaluatePixels(path_, context_, pixels, n, indices, nullptr, &Cancelled);
  if (Cancelled) return;  // the indices may be incomplete
  for (int k = 0; k < n; ++k) {
    mask_->Add(pixels[k].x, height_ - 1 - pixels[k].y, uint16_t(TraceMask::kKnown | indices[k]));
  }
}

void TracePlan::RunPiece(EvaluationPool& pool, std::unique_lock<std::mutex>& lock) {
  Task& top = heap_.front();
  const int64_t piece = top.Next++;
  Task task = top;
  // Raising the top's next piece keeps it on top: no other task shares its key.
  if (top.Next == top.Pieces) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
  }
  lock.unlock();
  EvaluatePiece(task, piece);
  std::vector<Task> born;
  if (task.Done && task.Done->Remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
      !Cancelled) {
    Finish(*task.Done, born);
  }
  lock.lock();
  if (Cancelled) return;
  for (Task& t : born) Push(std::move(t));
  if (!born.empty()) pool.WorkChanged();
  if (awaitedColumn_ >= 0 && (mask_->Get(awaitedColumn_, awaitedRow_) & TraceMask::kKnown)) {
    awaitedColumn_ = -1;
    known_.notify_all();
  }
}

int TracePlan::Await(std::mutex& poolMutex, int column, int row,
                     const std::function<bool()>& keepWaiting) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(poolMutex);
      for (;;) {
        const uint16_t cell = mask_->Get(column, row);
        if (cell & TraceMask::kKnown) return cell & TraceMask::kIndexBits;
        awaitedColumn_ = column;
        awaitedRow_ = row;
        if (known_.wait_for(lock, kPollInterval) == std::cv_status::timeout) break;
      }
    }
    const uint16_t cell = mask_->Get(column, row);
    if (cell & TraceMask::kKnown) return cell & TraceMask::kIndexBits;
    if (!keepWaiting()) return -1;
  }
}

}  // namespace vexalon
