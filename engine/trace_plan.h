// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/pixel_batch.h"
#include "engine/pool_job.h"
#include "engine/trace_mask.h"

namespace vexalon {

// The edge trace worked out ahead of its drawing by the pool's workers. Which
// pixels a rectangle needs, and whether it is filled, follow from the indices on
// its border alone, and its quarters' from their own borders: so each decided
// rectangle hands out its cross, its interior or nothing, as independent pieces,
// and the quarters are decided as soon as the cross is known. Pieces go out in
// the order the renderer draws, so that it rarely waits. The indices land in the
// shared mask; the renderer still makes every decision itself and checks it
// against the one made here.
class TracePlan : public PoolJob {
 public:
  struct Rectangle {
    int Left, Top, Right, Bottom, Depth;
  };

  // `background[n]`: whether a pixel of index n reads back as background.
  TracePlan(const EvaluationContext& context, EvaluatorPath path, int width, int height,
            int minSubdivision, const std::array<bool, 256>& background,
            std::shared_ptr<TraceMask> mask);

  bool Claimable() const override { return !heap_.empty() && !Cancelled; }
  void RunPiece(EvaluationPool& pool, std::unique_lock<std::mutex>& lock) override;

  // What the plan decides for a rectangle whose border indices are known.
  enum class Decision { EvaluateInterior, Split, FillBackground };
  Decision Decide(const Rectangle& r) const;

  // Waits (with the pool's mutex) until the pixel's index is known, letting
  // keepWaiting run every few milliseconds; -1 as soon as it returns false.
  int Await(std::mutex& poolMutex, int column, int row, const std::function<bool()>& keepWaiting);

 private:
  enum class Region { ImageBorder, Cross, Interior };
  // Rectangles to decide once a region's pieces are all evaluated.
  struct Group {
    std::atomic<int64_t> Remaining;  // pieces, and for a seeded cross its decision
    Rectangle Parent;
    uint64_t Key;
    bool IsImage;  // the image border: the parent itself is decided next
  };
  struct Task {
    uint64_t Key;  // the rectangle's place in the drawing order
    bool Seeded;   // evaluated before it is known to be needed: after the needed work of its key
    Region Kind;
    Rectangle Rect;
    int64_t Next, Pieces, Pixels;
    std::shared_ptr<Group> Done;  // none for interiors
  };

  PixelCoordinate PixelOf(const Task& task, int64_t k) const;
  void EvaluatePiece(const Task& task, int64_t piece);
  // The tasks that the decision of a rectangle sets free.
  void Plan(const Rectangle& r, uint64_t key, std::vector<Task>& born) const;
  void Finish(const Group& group, std::vector<Task>& born) const;
  Task MakeTask(Region kind, const Rectangle& r, uint64_t key, std::shared_ptr<Group> done) const;
  void Push(Task task);
  void Seed(const Rectangle& r, uint64_t key, int belowDepth);
  Group* SeededCross(const Rectangle& r, uint64_t key) const;

  const EvaluationContext context_;  // the plan's own copy: workers may outlive the run
  const EvaluatorPath path_;
  const int height_;
  const int minSubdivision_;
  const std::array<bool, 256> background_;
  const std::shared_ptr<TraceMask> mask_;
  // The crosses of the largest rectangles, evaluated from the start so that the
  // workers need not wait for the first few levels of decisions one by one.
  std::unordered_map<uint64_t, std::shared_ptr<Group>> seeded_;  // by key; fixed after start
  std::vector<Task> heap_;  // the earliest in drawing order on top
  std::condition_variable known_;
  // The pixel the renderer waits for, if any: only its arrival wakes it.
  int awaitedColumn_ = -1, awaitedRow_ = -1;
};

}  // namespace vexalon
