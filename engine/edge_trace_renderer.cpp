#include "engine/edge_trace_renderer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace vexalon {

namespace {

// One entry per pixel: whether this run has evaluated (and drawn) it, and an
// index evaluated ahead of time that waits to be drawn.
constexpr uint16_t kEvaluated = 0x100;
constexpr uint16_t kAhead = 0x200;

// A rectangle this narrow or this low is split only into quarters under 5
// pixels, whose pixels are all evaluated: they can be evaluated at once.
constexpr int kWholeAreaSide = 8;

class EdgeTracer {
 public:
  EdgeTracer(const RenderRun& run, int minSubdivision, const uint16_t& calculating)
      : run_(run),
        minSubdivision_(minSubdivision),
        calculating_(calculating),
        mask_(static_cast<std::size_t>(run.ImageWidth) * run.ImageHeight, 0) {}

  // Returns false when the poll ended the run.
  bool TraceRectangle(int left, int top, int right, int bottom, int depth) {
    if (!run_.Poll()) return false;
    if (!EvaluateAhead(BorderPixels(left, top, right, bottom))) return false;
    if (!TraceBorder(left, top, right, bottom)) return false;

    bool anyBackground = false, anyOther = false;
    CountBorder(left, top, right, bottom, anyBackground, anyOther);

    if (!anyBackground || right - left < 5 || bottom - top < 5) {
      return FillInterior(left + 1, top + 1, right - 1, bottom - 1);
    }
    if (anyOther || depth < minSubdivision_) {
      const int mx = (left + right) / 2;
      const int my = (top + bottom) / 2;
      // The quarters' new borders (or, for a small rectangle, every pixel the
      // quarters will evaluate) are evaluated in parallel before the first one.
      const bool small = right - left <= kWholeAreaSide || bottom - top <= kWholeAreaSide;
      if (!EvaluateAhead(small ? AreaPixels(left, top, right, bottom)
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

  std::size_t MaskIndex(int column, int row) const {
    return static_cast<std::size_t>(row) * run_.ImageWidth + column;
  }

  PixelCoordinate Pixel(int column, int row) const {
    return {int32_t(column), int32_t(run_.ImageHeight - 1 - row)};
  }

  // Adds the pixel unless it is evaluated, already waiting, or already listed.
  void List(PixelList& list, int column, int row) {
    uint16_t& entry = mask_[MaskIndex(column, row)];
    if (entry & (kEvaluated | kAhead)) return;
    entry |= kAhead;  // marks it listed; EvaluateAhead stores the index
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
      mask_[MaskIndex(p.x, run_.ImageHeight - 1 - p.y)] = uint16_t(kAhead | n);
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
    if (mask_[MaskIndex(column, row)] & kEvaluated) return true;
    return Evaluate(column, row);
  }

  // False when the run ended while the sample was awaited: nothing is drawn.
  bool Evaluate(int column, int row) {
    uint16_t& entry = mask_[MaskIndex(column, row)];
    const int n = (entry & kAhead) ? (entry & 0xFF)
                                   : run_.Samples.Evaluate(column, run_.ImageHeight - 1 - row);
    if (n < 0) return false;
    entry = kEvaluated;
    run_.Surface.SetPixel(column, row, static_cast<uint8_t>(n));
    return true;
  }

  bool FillInterior(int x0, int y0, int x1, int y1) {
    if (x0 > x1 || y0 > y1) return true;
    // An interior is either wholly evaluated ahead (a small rectangle) or not at all.
    const bool ahead = mask_[MaskIndex(x0, y0)] & kAhead;
    if (!ahead) {
      const int64_t rows = y1 - y0 + 1;
      const int bottomUp = run_.ImageHeight - 1;
      run_.Samples.Expect((x1 - x0 + 1) * rows, [=](int64_t k) {
        return PixelCoordinate{int32_t(x0 + k / rows), int32_t(bottomUp - (y0 + k % rows))};
      });
    }
    const bool finished = EvaluateInterior(x0, y0, x1, y1);
    run_.Samples.Forget();
    return finished;
  }

  bool EvaluateInterior(int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        if (!run_.Poll() || !Evaluate(x, y)) return false;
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
  std::vector<uint16_t> mask_;
};

}  // namespace

void RunEdgeTrace(const RenderRun& run, int minSubdivision, const uint16_t& calculating) {
  if (run.ImageWidth < 1 || run.ImageHeight < 1) return;
  EdgeTracer tracer(run, minSubdivision, calculating);
  tracer.TraceRectangle(0, 0, run.ImageWidth - 1, run.ImageHeight - 1, 1);
}

}  // namespace vexalon
