// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/constant_picker.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <cmath>
#include <limits>

#include "dialogs/mandelbrot_map.h"

namespace vexalon {

namespace {

// The plane window shared by the map, the preview and the click.
constexpr double kPlaneLeft = -2.5;
constexpr double kPlaneTop = 1.5;
constexpr double kPlaneWidth = 4.0;
constexpr double kPlaneHeight = 3.0;

QImage ImageOf(const TwoColorBitmap& bitmap) {
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_Indexed8);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int row = 0; row < bitmap.Height; ++row) {
    uchar* line = image.scanLine(row);
    for (int column = 0; column < bitmap.Width; ++column) line[column] = bitmap.At(column, row);
  }
  return image;
}

// Truncated toward zero. A constant far outside the plane lands somewhere off
// the map rather than wrapping around onto it.
int16_t MarkerCoordinate(double value) {
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  if (std::isnan(value)) return std::numeric_limits<int16_t>::min();
  if (value <= kLow) return std::numeric_limits<int16_t>::min();
  if (value >= kHigh) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::trunc(value));
}

// Shows the wait cursor over the whole program while it lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

ConstantPicker::ConstantPicker(const QWidget& mapFrame, const QWidget& previewFrame,
                               QLabel& realLabel, QLabel& imaginaryLabel,
                               std::function<PlanePoint()> fieldsConstant)
    : mapFrame_(mapFrame),
      previewFrame_(previewFrame),
      realLabel_(realLabel),
      imaginaryLabel_(imaginaryLabel),
      fieldsConstant_(std::move(fieldsConstant)),
      preview_(FramedWhiteBitmap()),
      mapImage_(ImageOf(TheMandelbrotMap())),
      previewImage_(ImageOf(preview_)) {}

void ConstantPicker::Paint(QPainter& painter) {
  mapArea_ = mapFrame_.geometry();
  painter.drawImage(mapArea_, mapImage_);
  if (!setUp_) {
    // Set up once, not whenever the marker happens to sit at -1: a constant
    // just left of the plane truncates to that, and its preview must not be
    // computed again at every paint.
    setUp_ = true;
    const PlanePoint w = fieldsConstant_();
    markerX_ = MarkerCoordinate(mapArea_.width() / kPlaneWidth * (w.Re - kPlaneLeft));
    markerY_ = MarkerCoordinate(mapArea_.height() / kPlaneHeight * (kPlaneTop - w.Im));
    ComputePreview(w);
  }
  painter.drawImage(previewFrame_.geometry(), previewImage_);
  for (const QRect& line : CrossHair()) painter.fillRect(line, Qt::black);
}

std::vector<QRect> ConstantPicker::CrossHair() const {
  std::vector<QRect> lines;
  if (!setUp_) return lines;
  const int width = mapArea_.width();
  const int height = mapArea_.height();
  // Lines end one pixel short of their end point: a marker on the right or
  // bottom edge of the map draws just beside it.
  if (markerX_ >= 0 && markerX_ <= width) {
    lines.emplace_back(mapArea_.left() + markerX_, mapArea_.top(), 1, height);
  }
  if (markerY_ >= 0 && markerY_ <= height) {
    lines.emplace_back(mapArea_.left(), mapArea_.top() + markerY_, width, 1);
  }
  return lines;
}

bool ConstantPicker::Click(const QPoint& at) {
  const int left = mapArea_.left();
  const int top = mapArea_.top();
  const int width = mapArea_.width();
  const int height = mapArea_.height();
  // No map painted yet, or one without area: nothing to pick from.
  if (width <= 0 || height <= 0) return false;
  if (at.x() < left || at.x() > left + width || at.y() < top || at.y() > top + height) {
    return false;
  }
  markerX_ = static_cast<int16_t>(at.x() - left);
  markerY_ = static_cast<int16_t>(at.y() - top);
  const double re = double(markerX_) / width * kPlaneWidth + kPlaneLeft;
  const double im = kPlaneTop - double(markerY_) / height * kPlaneHeight;
  ComputePreview({re, im});
  realLabel_.setText(QString::asprintf("%.4f", re));
  imaginaryLabel_.setText(QString::asprintf("%.4f", im));
  return true;
}

void ConstantPicker::ComputePreview(PlanePoint w) {
  WaitCursor wait;
  RenderJuliaPreview(preview_, w.Re, w.Im);
  previewImage_ = ImageOf(preview_);
  ++previewsComputed_;
}

}  // namespace vexalon
