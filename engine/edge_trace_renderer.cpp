#include "engine/edge_trace_renderer.h"

#include <cstddef>
#include <vector>

namespace vexalon {

namespace {

class EdgeTracer {
 public:
  EdgeTracer(const RenderRun& run, int minSubdivision, const uint16_t& calculating)
      : run_(run),
        minSubdivision_(minSubdivision),
        calculating_(calculating),
        evaluated_(static_cast<std::size_t>(run.ImageWidth) * run.ImageHeight, 0) {}

  // Returns false when the poll ended the run.
  bool TraceRectangle(int left, int top, int right, int bottom, int depth) {
    if (!run_.Poll()) return false;
    for (int x = left; x < right; ++x) {
      if (!run_.Poll()) return false;
      EvaluateIfNeeded(x, top);
      EvaluateIfNeeded(x + 1, bottom);
    }
    for (int y = top; y < bottom; ++y) {
      if (!run_.Poll()) return false;
      EvaluateIfNeeded(left, y + 1);
      EvaluateIfNeeded(right, y);
    }

    bool anyBackground = false, anyOther = false;
    CountBorder(left, top, right, bottom, anyBackground, anyOther);

    if (!anyBackground || right - left < 5 || bottom - top < 5) {
      return FillInterior(left + 1, top + 1, right - 1, bottom - 1);
    }
    if (anyOther || depth < minSubdivision_) {
      const int mx = (left + right) / 2;
      const int my = (top + bottom) / 2;
      if (calculating_ && !TraceRectangle(left, top, mx, my, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(mx, top, right, my, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(mx, my, right, bottom, depth + 1)) return false;
      if (calculating_ && !TraceRectangle(left, my, mx, bottom, depth + 1)) return false;
      return true;
    }
    // The interior keeps its mask flags clear: it was filled, not evaluated.
    run_.Surface.FillBlock(left + 1, top + 1, right, bottom, 0);
    return true;
  }

 private:
  std::size_t MaskIndex(int column, int row) const {
    return static_cast<std::size_t>(row) * run_.ImageWidth + column;
  }

  void EvaluateIfNeeded(int column, int row) {
    uint8_t& flag = evaluated_[MaskIndex(column, row)];
    if (flag) return;
    Evaluate(column, row, flag);
  }

  void Evaluate(int column, int row, uint8_t& flag) {
    const int n = EvaluatePixel(run_.Context, column, run_.ImageHeight - 1 - row);
    flag = 1;
    run_.Surface.SetPixel(column, row, static_cast<uint8_t>(n));
  }

  bool FillInterior(int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) {
      for (int y = y0; y <= y1; ++y) {
        if (!run_.Poll()) return false;
        Evaluate(x, y, evaluated_[MaskIndex(x, y)]);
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
  std::vector<uint8_t> evaluated_;  // one flag per pixel: evaluated in this run
};

}  // namespace

void RunEdgeTrace(const RenderRun& run, int minSubdivision, const uint16_t& calculating) {
  if (run.ImageWidth < 1 || run.ImageHeight < 1) return;
  EdgeTracer tracer(run, minSubdivision, calculating);
  tracer.TraceRectangle(0, 0, run.ImageWidth - 1, run.ImageHeight - 1, 1);
}

}  // namespace vexalon
