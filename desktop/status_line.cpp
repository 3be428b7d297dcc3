// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/status_line.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

namespace vexalon {

namespace {

constexpr std::chrono::milliseconds kProgressInterval(100);

QString Percent(double share) {
  return QString::number(int(std::floor(std::clamp(share, 0.0, 1.0) * 100.0))) +
         QStringLiteral(" %");
}

QString Seconds(double seconds) {
  return QString::number(seconds, 'f', 2) + QStringLiteral(" s");
}

}  // namespace

QString ProgressText(double share, double seconds) {
  return QStringLiteral("Calculating: ") + Percent(share) + QStringLiteral(", ") + Seconds(seconds);
}

QString FinishedText(int width, int height, double seconds) {
  return QStringLiteral("%1 x %2 in ").arg(width).arg(height) + Seconds(seconds);
}

QString StoppedText(double share) {
  return QStringLiteral("Stopped at ") + Percent(share);
}

StatusLine::StatusLine(QStatusBar& bar) : label_(new QLabel(&bar)) {
  // A long text never widens the window.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addWidget(label_, 1);
  bar.setSizeGripEnabled(false);
}

void StatusLine::RunStarted(int64_t pixels) {
  pixels_ = std::max<int64_t>(pixels, 1);
  running_ = true;
  start_ = std::chrono::steady_clock::now();
  nextProgress_ = start_ + kProgressInterval;
  label_->setText(ProgressText(0.0, 0.0));
}

void StatusLine::Progress(int64_t drawn) {
  if (!running_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextProgress_) return;
  nextProgress_ = now + kProgressInterval;
  label_->setText(ProgressText(Share(drawn), Seconds()));
}

void StatusLine::RunEnded(bool finished, int width, int height, int64_t drawn) {
  if (!running_) return;
  running_ = false;
  label_->setText(finished ? FinishedText(width, height, Seconds()) : StoppedText(Share(drawn)));
}

QString StatusLine::Text() const {
  return label_->text();
}

double StatusLine::Share(int64_t drawn) const {
  return double(drawn) / double(pixels_);
}

double StatusLine::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace vexalon
