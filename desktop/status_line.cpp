// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/status_line.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "jobs/duration_text.h"

namespace vexalon {

namespace {

constexpr std::chrono::milliseconds kProgressInterval(100);

QString Percent(double share) {
  return QString::number(int(std::floor(std::clamp(share, 0.0, 1.0) * 100.0))) +
         QStringLiteral(" %");
}

QString Seconds(double seconds) {
  return QString::fromStdString(DurationText(seconds));
}

// A number with at most `decimals` decimals and no trailing zeros: "35", "-12.5", "0.05".
QString Short(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

// How many times narrower than the default box this one is: "1", "2.5", "0.25", "4096".
QString Zoom(const ParameterRecord& view) {
  ParameterRecord defaults;
  SetDefaultParameters(defaults);
  const double width = double(view.MaxX) - double(view.MinX);
  const double zoom = (double(defaults.MaxX) - double(defaults.MinX)) / width;
  if (!(width > 0) || !std::isfinite(zoom)) return QStringLiteral("?");
  return zoom >= 100 ? QString::number(std::llround(zoom)) : QString::number(zoom, 'g', 3);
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

QString DraftProgressText(double share, double seconds) {
  return QStringLiteral("Draft: ") + Percent(share) + QStringLiteral(", ") + Seconds(seconds);
}

QString DraftFinishedText(int block, int width, int height, double seconds) {
  return QStringLiteral("Draft in blocks of %1: ").arg(block) +
         FinishedText(width, height, seconds);
}

QString NotCalculatedText(int width, int height) {
  return QStringLiteral("%1 x %2, not calculated yet (F5: calculate)").arg(width).arg(height);
}

QString ViewText(const ParameterRecord& view, int smoothing) {
  const QString samples =
      smoothing > 1 ? QStringLiteral("%1 x %1").arg(smoothing) : QStringLiteral("Off");
  return QStringLiteral(
             "Rotation X %1°, Y %2°, Z %3° · 4th dimension %4 · Zoom %5× · "
             "Smoothing %6")
      .arg(Short(view.RotateX, 1), Short(view.RotateY, 1), Short(view.RotateZ, 1),
           Short(view.FourthDimension, 3), Zoom(view), samples);
}

QString LightText(const ParameterRecord& view) {
  return QStringLiteral("Light %1, %2, %3")
      .arg(Short(view.LightX, 3), Short(view.LightY, 3), Short(view.LightZ, 3));
}

StatusLine::StatusLine(QStatusBar& bar)
    : label_(new QLabel(&bar)), view_(new QLabel(&bar)), light_(new QLabel(&bar)) {
  // A long text never widens the window.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addWidget(label_, 1);
  bar.addPermanentWidget(light_);
  light_->hide();
  bar.addPermanentWidget(view_);
  bar.setSizeGripEnabled(false);
}

void StatusLine::RunStarted(int64_t pixels, int draftBlock) {
  pixels_ = std::max<int64_t>(pixels, 1);
  draftBlock_ = draftBlock;
  running_ = true;
  start_ = std::chrono::steady_clock::now();
  nextProgress_ = start_ + kProgressInterval;
  label_->setText(draftBlock_ ? DraftProgressText(0.0, 0.0) : ProgressText(0.0, 0.0));
}

void StatusLine::Progress(int64_t drawn) {
  if (!running_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextProgress_) return;
  nextProgress_ = now + kProgressInterval;
  label_->setText(draftBlock_ ? DraftProgressText(Share(drawn), Seconds())
                              : ProgressText(Share(drawn), Seconds()));
}

void StatusLine::RunEnded(bool finished, int width, int height, int64_t drawn) {
  if (!running_) return;
  running_ = false;
  if (!finished) return label_->setText(StoppedText(Share(drawn)));
  label_->setText(draftBlock_ ? DraftFinishedText(draftBlock_, width, height, Seconds())
                              : FinishedText(width, height, Seconds()));
}

void StatusLine::NotCalculated(int width, int height) {
  running_ = false;
  label_->setText(NotCalculatedText(width, height));
}

void StatusLine::ShowLight(const ParameterRecord& view) {
  light_->setText(LightText(view));
  light_->show();
}

QString StatusLine::LightShown() const {
  return light_->text();
}

void StatusLine::ShowView(const ParameterRecord& view, int smoothing) {
  view_->setText(ViewText(view, smoothing));
  // Once shown, the light follows every view: an undo moves it back too.
  if (!light_->text().isEmpty()) light_->setText(LightText(view));
}

QString StatusLine::Text() const {
  return label_->text();
}

QString StatusLine::ViewShown() const {
  return view_->text();
}

double StatusLine::Share(int64_t drawn) const {
  return double(drawn) / double(pixels_);
}

double StatusLine::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace vexalon
