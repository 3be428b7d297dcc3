// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/calculation_control.h"

#include <algorithm>
#include <stdexcept>

#include "engine/edge_trace_renderer.h"
#include "engine/pixel_evaluator.h"
#include "engine/sample_source.h"
#include "engine/scan_renderer.h"

namespace vexalon {

CalculationSettings::CalculationSettings() {
  SetDefaultParameters(FractalParameters);
  UpdateWorkParameters();
}

CalculationControl::CalculationControl(CalculationHost& host) : host_(host) {}

void CalculationControl::CmCalculate() {
  Calculating = !Calculating;
  if (!Calculating) {
    ForgetRun();
    UpdateWorkParameters();
    return;
  }
  // The context is this run's own copy.
  const EvaluationContext context =
      MakeEvaluationContext(FractalParameters, WorkParameters, PictureWidth(), PictureHeight());
  Geometry = context.Geometry;
  host_.ClearImage();
  host_.InvalidateDisplay();
  RenderImage(context);
}

void CalculationControl::RenderImage(const EvaluationContext& context) {
  SampleSource samples(
      context, Pool, Path, [this] { return Poll(); }, host_.StopFlag());
  run_ = &samples;
  RenderRun run{samples, host_.Surface(), PictureWidth(), PictureHeight(),
                [this] { return Poll(); }};
  bool finished = true;
  lastRunFinished_ = false;
  try {
    if (hasRegion_) {
      finished = RunRegionScan(run, FractalParameters, region_);
    } else if (DraftBlockSize) {
      finished = RunPlainScan(run, DraftBlocks());
    } else if (EdgeTrace) {
      finished = RunEdgeTrace(run, MinSubdivision, Calculating);
    } else {
      finished = RunPlainScan(run, FractalParameters);
    }
  } catch (...) {
    // Say, no memory for the edge trace's pixel flags on a huge image. The run is over: no
    // pointer to its samples may stay behind, and the caller finds no calculation running.
    run_ = nullptr;
    Calculating = 0;
    UpdateWorkParameters();
    throw;
  }
  run_ = nullptr;
  if (!finished) {
    // Stopped, closing, or a sample given up at the stop flag: the run is over, without the
    // end-of-run reset.
    Calculating = 0;
    return;
  }
  lastRunFinished_ = Calculating != 0;
  Calculating = 0;
  UpdateWorkParameters();
}

ParameterRecord CalculationControl::DraftBlocks() const {
  ParameterRecord blocks = FractalParameters;
  blocks.HorizontalResolution = std::max(blocks.HorizontalResolution, DraftBlockSize);
  blocks.VerticalResolution = std::max(blocks.VerticalResolution, DraftBlockSize);
  return blocks;
}

void CalculationControl::ForgetRun() {
  if (run_) run_->ForgetAll();
}

bool CalculationControl::Start() {
  if (Calculating) return false;
  CmCalculate();
  return lastRunFinished_;
}

void CalculationControl::Stop() {
  if (Calculating) CmCalculate();
}

void CalculationControl::SetRegion(int pictureWidth, int pictureHeight,
                                   const PictureRegion& region) {
  if (region.Width != host_.ImageWidth() || region.Height != host_.ImageHeight() ||
      region.Left < 0 || region.Top < 0 || int64_t(region.Left) + region.Width > pictureWidth ||
      int64_t(region.Top) + region.Height > pictureHeight) {
    throw std::invalid_argument("the region does not fit the picture or the image");
  }
  hasRegion_ = true;
  pictureWidth_ = pictureWidth;
  pictureHeight_ = pictureHeight;
  region_ = region;
}

bool CalculationControl::Poll() {
  if (!Calculating) return false;
  if (host_.QuitPending()) {
    Calculating = 0;
    ForgetRun();
    return false;
  }
  host_.DispatchPendingEvents();
  return Calculating != 0;
}

}  // namespace vexalon
