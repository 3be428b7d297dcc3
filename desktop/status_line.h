// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

class QLabel;
class QStatusBar;

namespace vexalon {

// The status bar's texts. `share` runs from 0 to 1 and is shown in whole
// percent, rounded down; times in seconds with two decimals.
QString ProgressText(double share, double seconds);           // "Calculating: 37 %, 1.20 s"
QString FinishedText(int width, int height, double seconds);  // "640 x 480 in 0.05 s"
QString StoppedText(double share);                            // "Stopped at 37 %"

// The status bar under the picture: how far a calculation is and how long it
// has taken, then how long it took or where it stopped. It lies outside the
// window's central widget, so the picture's client area does not include it.
class StatusLine {
 public:
  explicit StatusLine(QStatusBar& bar);

  // A run starts on a picture of `pixels` pixels.
  void RunStarted(int64_t pixels);
  // The run has drawn `drawn` pixels; shown at most every tenth of a second.
  void Progress(int64_t drawn);
  // The run has ended: finished on a width x height picture, or stopped after
  // drawing `drawn` pixels. Only the first end of a run is shown.
  void RunEnded(bool finished, int width, int height, int64_t drawn);

  QString Text() const;

  // Seconds since the run started, and the share of its picture drawn.
  double Seconds() const;
  double Share(int64_t drawn) const;

 private:
  QLabel* label_;
  std::chrono::steady_clock::time_point start_{}, nextProgress_{};
  int64_t pixels_ = 1;
  bool running_ = false;
};

}  // namespace vexalon
