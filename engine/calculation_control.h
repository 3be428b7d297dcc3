// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/parameter_record.h"
#include "engine/pixel_batch.h"
#include "engine/pixel_evaluator.h"
#include "engine/region_scan_renderer.h"
#include "engine/render_surface.h"
#include "engine/view_geometry.h"

namespace vexalon {

// What a calculation needs of the window that owns it. The desktop program
// implements it on the main window; vexalon-render and the tests on an image alone.
class EvaluationPool;
class SampleSource;

class CalculationHost {
 public:
  virtual ~CalculationHost() = default;
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  // Draws into the image and at once onto the display.
  virtual RenderSurface& Surface() = 0;
  // Every pixel of the image becomes 255.
  virtual void ClearImage() = 0;
  // Asks for a repaint of the whole window, erasing its background.
  virtual void InvalidateDisplay() = 0;
  // The program is closing: a running calculation must end.
  virtual bool QuitPending() = 0;
  // Handles every waiting user-interface event; a handler run here may stop the
  // calculation or ask it to start over.
  virtual void DispatchPendingEvents() = 0;
  // A flag set from outside the calculation (a signal handler, say) that ends it within one
  // orbit, or none.
  virtual const std::atomic<bool>* StopFlag() { return nullptr; }
};

// Starting, stopping and restarting a calculation, and the state it runs on.
// A calculation runs synchronously inside CmCalculate and keeps the program
// responsive through the poll between samples.
class CalculationControl {
 public:
  explicit CalculationControl(CalculationHost& host);

  ParameterRecord FractalParameters;  // what the user edits, loads and saves
  ParameterRecord WorkParameters;     // what a calculation reads
  uint16_t EdgeTrace = 0;
  uint16_t MinSubdivision = 1;
  uint16_t Calculating = 0;
  ViewGeometry Geometry{};

  // Threads that evaluate ahead of the renderer (none: everything on this
  // thread), and how they evaluate. Neither changes a single index.
  EvaluationPool* Pool = nullptr;
  EvaluatorPath Path = EvaluatorPath::Vector;

  // While the view is dragged: not 0, every run is a plain scan with blocks of
  // at least this many pixels each way, a quick draft. It never enters a record.
  uint8_t DraftBlockSize = 0;

  void UpdateWorkParameters() { WorkParameters = FractalParameters; }

  // Starts a calculation when none runs (and returns when it has ended), or
  // stops the running one (and returns at once; the run ends at its next poll).
  // An exception from the renderer (std::bad_alloc for the edge trace's flags
  // of a huge image) ends the run, Calculating cleared, and is passed on.
  void CmCalculate();

  // After the parameters changed: a running calculation starts over with them. Called from
  // inside the run's poll, it returns at once; the run ends at that poll, draws nothing more,
  // and CmCalculate starts the next run with the parameters then in force.
  void RestartIfCalculating();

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

  // Runs in progress: one while a calculation runs. A run started inside another's poll would
  // make two; restarts never do.
  std::size_t RunsInProgress() const { return activeRuns_.size(); }

 private:
  void RenderImage(const EvaluationContext& context);
  // The block sizes of a draft: the record's, but at least DraftBlockSize.
  ParameterRecord DraftBlocks() const;
  // Cancels the work evaluated ahead for every run that is ending.
  void ForgetActiveRuns();

  int PictureWidth() const { return hasRegion_ ? pictureWidth_ : host_.ImageWidth(); }
  int PictureHeight() const { return hasRegion_ ? pictureHeight_ : host_.ImageHeight(); }

  CalculationHost& host_;
  std::vector<SampleSource*> activeRuns_;  // innermost last
  bool restartPending_ = false;            // the running calculation is to start over
  bool lastRunFinished_ = false;
  bool hasRegion_ = false;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  PictureRegion region_;
};

}  // namespace vexalon
