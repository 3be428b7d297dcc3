// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/edge_trace_renderer.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/evaluation_pool.h"
#include "engine/trace_mask.h"
#include "engine/trace_plan.h"

namespace vexalon {

namespace {

constexpr uint16_t kKnown = TraceMask::kKnown;
constexpr uint16_t kDrawn = TraceMask::kDrawn;
constexpr uint16_t kListed = TraceMask::kListed;

// A rectangle this narrow or this low is split only into quarters under 5
// pixels, whose pixels are all evaluated: they can be evaluated at once.
constexpr int kWholeAreaSide = 8;

// Whether a pixel of each index reads back as background; false when the
// surface cannot tell for some index.
bool BackgroundTable(const RenderSurface& surface, std::array<bool, 256>& table) {
  for (int n = 0; n < 256; ++n) {
    const int readBack = surface.ReadBackOf(uint8_t(n));
    if (readBack < 0) return false;
    table[std::size_t(n)] = readBack == 0;
  }
  return true;
}

// The trace draws and polls on this thread in its own order. With workers, the
// whole trace is worked out ahead of it (TracePlan) and the drawing only waits
// for the indices; should a decision here ever differ from the plan's (the
// colour table changed during the run), the plan is dropped and the trace goes
// on evaluating ahead batch by batch as it needs.
class EdgeTracer {
 public:
  EdgeTracer(const RenderRun& run, int minSubdivision, const uint16_t& calculating)
      : run_(run),
        minSubdivision_(minSubdivision),
        calculating_(calculating),
        mask_(std::make_shared<TraceMask>(run.ImageWidth, run.ImageHeight, Planned(run))) {
    std::array<bool, 256> background{};
    if (!Planned(run) || !BackgroundTable(run.Surface, background)) return;
    const SampleSource& samples = run.Samples;
    plan_ = std::make_shared<TracePlan>(samples.Context(), samples.Path(), run.ImageWidth,
                                        run.ImageHeight, minSubdivision, background, mask_);
    run_.Samples.StartJob(plan_);
  }
  ~EdgeTracer() {
    if (plan_) run_.Samples.EndJob();
  }
  EdgeTracer(const EdgeTracer&) = delete;
  EdgeTracer& operator=(const EdgeTracer&) = delete;

  // Returns false when the poll ended the run.
  bool TraceRectangle(int left, int top, int right, int bottom, int depth) {
    if (!run_.Poll()) return false;
    if (!plan_ && !EvaluateAhead(BorderPixels(left, top, right, bottom))) return false;
    if (!TraceBorder(left, top, right, bottom)) return false;

    bool anyBackground = false, anyOther = false;
    CountBorder(left, top, right, bottom, anyBackground, anyOther);
    using Decision = TracePlan::Decision;
    const Decision decision = !anyBackground || right - left < 5 || bottom - top < 5
                                  ? Decision::EvaluateInterior
                              : anyOther || depth < minSubdivision_ ? Decision::Split
                                                                    : Decision::FillBackground;
    if (plan_ && plan_->Decide({left, top, right, bottom, depth}) != decision) LeavePlan();

    if (decision == Decision::EvaluateInterior) {
      return FillInterior(left + 1, top + 1, right - 1, bottom - 1);
    }
    if (decision == Decision::Split) {
      const int mx = (left + right) / 2;
      const int my = (top + bottom) / 2;
      // The quarters' new borders (or, for a small rectangle, every pixel the
      // quarters will evaluate) are evaluated in parallel before the first one.
      const bool small = right - left <= kWholeAreaSide || bottom - top <= kWholeAreaSide;
      if (!plan_ && !EvaluateAhead(small ? AreaPixels(left, top, right, bottom)
                                         : CrossPixels(left, top, right, bottom, mx, my))) {
        return false;
      }
      if (calculating_ && !TraceRectangle(left, top, mx, my, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(mx, top, right, my, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(mx, my, right, bottom, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(left, my, mx, bottom, depth + 1)) return false;
      return true;
    }
    // The interior keeps its flags clear: it was filled, not evaluated.
    run_.Surface.FillBlock(left + 1, top + 1, right, bottom, 0);
    return true;
  }

 private:
  using PixelList = std::vector<PixelCoordinate>;

  static bool Planned(const RenderRun& run) {
    return run.Samples.Pool() && run.Samples.Pool()->HasWorkers();
  }

  // From here on the trace evaluates ahead itself; what the plan has found
  // stays in the mask and is used.
  void LeavePlan() {
    run_.Samples.EndJob();
    plan_.reset();
  }

  PixelCoordinate Pixel(int column, int row) const {
    return {int32_t(column), int32_t(run_.ImageHeight - 1 - row)};
  }

  // Adds the pixel unless it is drawn, its index known, or already listed.
  void List(PixelList& list, int column, int row) {
    if (mask_->Get(column, row) & (kDrawn | kKnown | kListed)) return;
    mask_->Add(column, row, kListed);
    list.push_back(Pixel(column, row));
  }

  PixelList BorderPixels(int left, int top, int right, int bottom) {
    PixelList list;
    for (int x = left; x <= right; ++x) {
      List(list, x, top);
      List(list, x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
      List(list, left, y);
      List(list, right, y);
    }
    return list;
  }

  PixelList CrossPixels(int left, int top, int right, int bottom, int mx, int my) {
    PixelList list;
    for (int y = top + 1; y < bottom; ++y) List(list, mx, y);
    for (int x = left + 1; x < right; ++x) List(list, x, my);
    return list;
  }

  PixelList AreaPixels(int left, int top, int right, int bottom) {
    PixelList list;
    for (int x = left; x <= right; ++x)
      for (int y = top; y <= bottom; ++y) List(list, x, y);
    return list;
  }

  // Evaluates the listed pixels on every thread and keeps their indices until
  // the trace draws them in its own order. Polls between pixels, so that a long
  // list never holds up a stop; false when the poll ended the run.
  bool EvaluateAhead(PixelList list) {
    if (list.empty()) return true;
    auto shared = std::make_shared<PixelList>(std::move(list));
    const int64_t count = int64_t(shared->size());
    run_.Samples.Expect(count, [shared](int64_t k) { return (*shared)[std::size_t(k)]; });
    for (int64_t k = 0; k < count; ++k) {
      if (!run_.Poll()) {
        run_.Samples.Forget();
        return false;
      }
      const PixelCoordinate& p = (*shared)[std::size_t(k)];
      const int n = run_.Samples.Evaluate(p.x, p.y);
      if (n < 0) {  // the run ended while the sample was awaited
        run_.Samples.Forget();
        return false;
      }
      mask_->Add(p.x, run_.ImageHeight - 1 - p.y, uint16_t(kKnown | n));
    }
    run_.Samples.Forget();
    return true;
  }

  // Steps 2 and 3 of a rectangle: every border pixel once, polling per step.
  bool TraceBorder(int left, int top, int right, int bottom) {
    for (int x = left; x < right; ++x) {
      if (!run_.Poll()) return false;
      if (!EvaluateIfNeeded(x, top) || !EvaluateIfNeeded(x + 1, bottom)) return false;
    }
    for (int y = top; y < bottom; ++y) {
      if (!run_.Poll()) return false;
      if (!EvaluateIfNeeded(left, y + 1) || !EvaluateIfNeeded(right, y)) return false;
    }
    return true;
  }

  bool EvaluateIfNeeded(int column, int row) {
    if (mask_->Get(column, row) & kDrawn) return true;
    return Evaluate(column, row, false);
  }

  // The pixel's index: known already, awaited from the plan, or taken from the
  // expected samples (always so with `streamed`, whose stream lists the pixel).
  int IndexOf(int column, int row, bool streamed) {
    const uint16_t entry = mask_->Get(column, row);
    if ((entry & kKnown) && !streamed) return entry & TraceMask::kIndexBits;
    if (plan_) return plan_->Await(run_.Samples.Pool()->Mutex(), column, row, run_.Poll);
    return run_.Samples.Evaluate(column, run_.ImageHeight - 1 - row);
  }

  // False when the run ended while the sample was awaited: nothing is drawn.
  bool Evaluate(int column, int row, bool streamed) {
    const int n = IndexOf(column, row, streamed);
    if (n < 0) return false;
    mask_->Add(column, row, kDrawn);
    run_.Surface.SetPixel(column, row, static_cast<uint8_t>(n));
    return true;
  }

  bool FillInterior(int x0, int y0, int x1, int y1) {
    if (x0 > x1 || y0 > y1) return true;
    // Evaluated ahead as a whole (a small rectangle, or by the plan), or streamed.
    const bool streamed = !plan_ && !AllKnown(x0, y0, x1, y1);
    if (streamed) {
      const int64_t rows = y1 - y0 + 1;
      const int bottomUp = run_.ImageHeight - 1;
      run_.Samples.Expect((x1 - x0 + 1) * rows, [=](int64_t k) {
        return PixelCoordinate{int32_t(x0 + k / rows), int32_t(bottomUp - (y0 + k % rows))};
      });
    }
    const bool finished = EvaluateInterior(x0, y0, x1, y1, streamed);
    run_.Samples.Forget();
    return finished;
  }

  bool AllKnown(int x0, int y0, int x1, int y1) const {
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        if (!(mask_->Get(x, y) & kKnown)) return false;
    return true;
  }

  bool EvaluateInterior(int x0, int y0, int x1, int y1, bool streamed) {
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        if (!run_.Poll() || !Evaluate(x, y, streamed)) return false;
      }
    }
    return true;
  }

  void Classify(int column, int row, bool& anyBackground, bool& anyOther) const {
    if (run_.Surface.ReadBack(column, row) == 0) {
      anyBackground = true;
    } else {
      anyOther = true;
    }
  }

  // Visits every border pixel once (a pixel visited twice would not change the
  // outcome, but a one-pixel-wide rectangle has coinciding sides).
  void CountBorder(int left, int top, int right, int bottom, bool& anyBackground,
                   bool& anyOther) const {
    for (int x = left; x <= right; ++x) {
      Classify(x, top, anyBackground, anyOther);
      if (bottom != top) Classify(x, bottom, anyBackground, anyOther);
    }
    for (int y = top + 1; y < bottom; ++y) {
      Classify(left, y, anyBackground, anyOther);
      if (right != left) Classify(right, y, anyBackground, anyOther);
    }
  }

  const RenderRun& run_;
  const int minSubdivision_;
  const uint16_t& calculating_;
  std::shared_ptr<TraceMask> mask_;
  std::shared_ptr<TracePlan> plan_;
};

}  // namespace

bool RunEdgeTrace(const RenderRun& run, int minSubdivision, const uint16_t& calculating) {
  if (run.ImageWidth < 1 || run.ImageHeight < 1) return true;
  EdgeTracer tracer(run, minSubdivision, calculating);
  return tracer.TraceRectangle(0, 0, run.ImageWidth - 1, run.ImageHeight - 1, 1);
}

}  // namespace vexalon
