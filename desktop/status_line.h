// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

#include "engine/parameter_record.h"

class QLabel;
class QStatusBar;

namespace vexalon {

// The status bar's texts. `share` runs from 0 to 1 and is shown in whole
// percent, rounded down; times as DurationText writes them.
QString ProgressText(double share, double seconds);           // "Calculating: 37 %, 1.2 s"
QString FinishedText(int width, int height, double seconds);  // "640 x 480 in 0.05 s"
QString StoppedText(double share);                            // "Stopped at 37 %"
// A draft of a drag, in blocks of `block` pixels each way: "Draft: 37 %, 0.05 s", then
// "Draft in blocks of 4: 640 x 480 in 0.05 s".
QString DraftProgressText(double share, double seconds);
QString DraftFinishedText(int block, int width, int height, double seconds);
// "640 x 480, not calculated yet (F5: calculate)".
QString NotCalculatedText(int width, int height);
// The view beside them: "Turned X 0°, Y 35°, Z 0° · 4th 0.050 · Zoom 2 × · Smoothing 2 x 2";
// the zoom is the default box's width over this one's.
QString ViewText(const ParameterRecord& view, int smoothing);
// Where the light point is: "Light -1.25, 1, -3".
QString LightText(const ParameterRecord& view);

// The status bar under the picture: how far a calculation is and how long it
// has taken, then how long it took or where it stopped, or that the picture is
// still to be calculated; beside it the view. It lies outside the window's
// central widget, so the picture's client area does not include it.
class StatusLine {
 public:
  explicit StatusLine(QStatusBar& bar);

  // A run starts on a picture of `pixels` pixels; a draft in blocks of `draftBlock` (0: the
  // full picture).
  void RunStarted(int64_t pixels, int draftBlock = 0);
  // The run asked for a draft found the picture's samples kept and draws the full picture
  // instead (a change of colours during a drag): it ends as a full picture, not a draft.
  void RunIsFull() { draftBlock_ = 0; }
  // The run has drawn `drawn` pixels; shown at most every tenth of a second.
  void Progress(int64_t drawn);
  // The run has ended: finished on a width x height picture, or stopped after
  // drawing `drawn` pixels. Only the first end of a run is shown.
  void RunEnded(bool finished, int width, int height, int64_t drawn);
  // The picture on screen is not that of the image or the view in force.
  void NotCalculated(int width, int height);
  void ShowView(const ParameterRecord& view, int smoothing);
  // The light point, once it has been moved by hand; shown from then on.
  void ShowLight(const ParameterRecord& view);
  QString LightShown() const;

  QString Text() const;
  QString ViewShown() const;

  // Seconds since the run started, and the share of its picture drawn.
  double Seconds() const;
  double Share(int64_t drawn) const;

 private:
  QLabel* label_;
  QLabel* view_;
  QLabel* light_;
  std::chrono::steady_clock::time_point start_{}, nextProgress_{};
  int64_t pixels_ = 1;
  int draftBlock_ = 0;
  bool running_ = false;
};

}  // namespace vexalon
