// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/parameter_record.h"
#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "engine/region_scan_renderer.h"
#include "engine/render_surface.h"
#include "engine/view_geometry.h"

namespace vexalon {

// What a calculation needs of the program that runs it. The desktop program implements it on
// its calculation thread; vexalon-render and the tests on an image alone.
class EvaluationPool;
class SampleSource;

class CalculationHost {
 public:
  virtual ~CalculationHost() = default;
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  // Draws into the image (and, where there is one, towards the display).
  virtual RenderSurface& Surface() = 0;
  // Every pixel of the image becomes 255.
  virtual void ClearImage() = 0;
  // Asks for a repaint of the whole window, erasing its background.
  virtual void InvalidateDisplay() = 0;
  // The run must end: the program is closing, or the run was stopped or replaced from
  // another thread. Read at every poll.
  virtual bool QuitPending() = 0;
  // Between samples, unless the run is ending: progress, say. A host may stop the calculation
  // here (CmCalculate); nothing else may run inside it.
  virtual void DispatchPendingEvents() = 0;
  // A flag set from outside the calculation (a signal handler, another thread) that ends it
  // within one orbit, or none.
  virtual const std::atomic<bool>* StopFlag() { return nullptr; }
};

// What a calculation draws: the records and the renderer's options. The window keeps one for
// the next run; a run works on a copy of its own.
struct CalculationSettings {
  CalculationSettings();

  ParameterRecord FractalParameters;  // what the user edits, loads and saves
  ParameterRecord WorkParameters;     // what a calculation reads
  uint16_t EdgeTrace = 0;
  uint16_t MinSubdivision = 1;
  // While the view is dragged: not 0, every run is a plain scan with blocks of
  // at least this many pixels each way, a quick draft. It never enters a record.
  uint8_t DraftBlockSize = 0;

  void UpdateWorkParameters() { WorkParameters = FractalParameters; }
};

// Starting and stopping a calculation, and the state it runs on. A calculation runs
// synchronously inside CmCalculate (or Start), on the caller's thread, and polls its host
// between samples.
class CalculationControl : public CalculationSettings {
 public:
  explicit CalculationControl(CalculationHost& host);

  uint16_t Calculating = 0;
  ViewGeometry Geometry{};

  // Threads that evaluate ahead of the renderer (none: everything on this
  // thread), and how they evaluate. Neither changes a single index.
  EvaluationPool* Pool = nullptr;
  EvaluatorPath Path = EvaluatorPath::Vector;

  // Starts a calculation when none runs (and returns when it has ended), or,
  // called from the host's DispatchPendingEvents, stops the running one (and
  // returns at once; the run ends at that poll). An exception from the renderer
  // (std::bad_alloc for the edge trace's flags of a huge image) ends the run,
  // Calculating cleared, and is passed on.
  void CmCalculate();

  // For a program without the menu's toggle: Start calculates when none runs and returns true
  // once the picture is complete, false when it was stopped; Stop ends a running one at its
  // next poll and does nothing otherwise.
  bool Start();
  void Stop();

  // A region of a larger picture: the calculation renders the region of the pictureWidth x
  // pictureHeight picture into the host's image, which has the region's size, each pixel the
  // index a calculation of the whole picture gives it (plain scan only). Until ClearRegion, or
  // SetRegion again, every calculation renders that region.
  void SetRegion(int pictureWidth, int pictureHeight, const PictureRegion& region);
  void ClearRegion() { hasRegion_ = false; }

  // Between samples: false when the run must end.
  bool Poll();

 private:
  void RenderImage(const EvaluationContext& context);
  // The block sizes of a draft: the record's, but at least DraftBlockSize.
  ParameterRecord DraftBlocks() const;
  // Cancels the work evaluated ahead for the run that is ending.
  void ForgetRun();

  int PictureWidth() const { return hasRegion_ ? pictureWidth_ : host_.ImageWidth(); }
  int PictureHeight() const { return hasRegion_ ? pictureHeight_ : host_.ImageHeight(); }

  CalculationHost& host_;
  SampleSource* run_ = nullptr;  // the samples of the run in progress
  bool lastRunFinished_ = false;
  bool hasRegion_ = false;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  PictureRegion region_;
};

}  // namespace vexalon
