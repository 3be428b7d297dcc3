// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>

namespace vexalon {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(true);
}

QRect ImageView::ImageArea(const QRect& area) const {
  if (!image_) return {};
  return area.intersected(QRect(0, 0, image_->Width(), image_->Height()));
}

void ImageView::paintEvent(QPaintEvent* event) {
  const QRect part = ImageArea(event->rect());
  if (part.isEmpty()) return;
  QPainter painter(this);
  painter.drawImage(part.topLeft(), smooth_ ? ToQImage(*smooth_, part) : ToQImage(*image_, part));
}

QImage ToQImage(const IndexedImage& image, const QRect& part) {
  QImage result(part.width(), part.height(), QImage::Format_Indexed8);
  QList<QRgb> table(256);
  for (int n = 0; n < 256; ++n) {
    const Rgb& entry = image.Entry(n);
    table[n] = qRgb(entry.Red, entry.Green, entry.Blue);
  }
  result.setColorTable(table);
  for (int row = 0; row < part.height(); ++row) {
    std::memcpy(result.scanLine(row), image.Row(part.top() + row) + part.left(),
                static_cast<std::size_t>(part.width()));
  }
  return result;
}

QImage ToQImage(const SmoothPicture& picture, const QRect& part) {
  QImage result(part.width(), part.height(), QImage::Format_RGB888);
  for (int row = 0; row < part.height(); ++row) {
    std::memcpy(result.scanLine(row), picture.Row(part.top() + row) + 3 * part.left(),
                static_cast<std::size_t>(part.width()) * 3);
  }
  return result;
}

}  // namespace vexalon
