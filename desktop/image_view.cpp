// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace vexalon {

namespace {

// Behind a transparent background, as picture programs show one: light and mid grey squares.
QBrush ChequeredGround() {
  static const QImage squares = [] {
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        image.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(204, 204, 204) : qRgb(153, 153, 153));
    return image;
  }();
  return QBrush(squares);
}

}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(true);
}

void ImageView::SetScale(double scale) {
  scale_ = scale > 0 ? scale : 1.0;
  FitToPicture();
  update();
}

QSize ImageView::PictureSize() const {
  return image_ ? QSize(image_->Width(), image_->Height()) : QSize();
}

void ImageView::FitToPicture() {
  const QSize picture = PictureSize();
  const QSize shown(std::max(1, int(std::ceil(picture.width() * scale_ - 1e-9))),
                    std::max(1, int(std::ceil(picture.height() * scale_ - 1e-9))));
  if (size() != shown) setFixedSize(shown);
}

QRectF ImageView::FromPicture(const QRectF& part) const {
  return {part.topLeft() * scale_, part.size() * scale_};
}

QRect ImageView::ImageArea(const QRect& area) const {
  if (!image_) return {};
  // Every image pixel that the area touches, if only in part.
  const QPointF from = ToPicture(area.topLeft());
  const QPointF to = ToPicture(QPointF(area.left() + area.width(), area.top() + area.height()));
  const QRect touched(QPoint(int(std::floor(from.x())), int(std::floor(from.y()))),
                      QPoint(int(std::ceil(to.x())) - 1, int(std::ceil(to.y())) - 1));
  return touched.intersected(QRect(QPoint(0, 0), PictureSize()));
}

void ImageView::UpdatePicture(const QRect& part) {
  update(FromPicture(part).toAlignedRect());
}

void ImageView::SetUnderlay(const QImage& picture) {
  underlay_ = picture;
  drawn_ = QRegion();
}

void ImageView::Uncover(const QRect& part) {
  if (!underlay_.isNull()) drawn_ += part;
}

void ImageView::ClearUnderlay() {
  if (underlay_.isNull()) return;
  underlay_ = QImage();
  drawn_ = QRegion();
  update();
}

QImage ImageView::Picture(const QRect& part) const {
  if (lit_) return lit_->copy(part);
  return smooth_ ? ToQImage(*smooth_, part) : ToQImage(*image_, part);
}

QImage ImageView::ShownPicture() const {
  if (!image_) return {};
  const QRect whole(QPoint(0, 0), PictureSize());
  QImage shown = Picture(whole).convertToFormat(QImage::Format_RGB32);
  if (underlay_.isNull()) return shown;
  QImage mixed = underlay_.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&mixed);
  painter.setClipRegion(drawn_);
  painter.drawImage(0, 0, shown);
  return mixed;
}

void ImageView::paintEvent(QPaintEvent* event) {
  const QRect part = ImageArea(event->rect());
  if (part.isEmpty()) return;
  QPainter painter(this);
  // Smaller than the picture: averaged, so that no detail flickers away; larger: each image
  // pixel a sharp square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1.0);
  const QRectF target = FromPicture(part);
  if (!underlay_.isNull()) {
    painter.drawImage(target, underlay_, part);
    painter.setClipRegion(QTransform::fromScale(scale_, scale_).map(drawn_ & part));
  }
  if (lit_) painter.fillRect(target, ChequeredGround());
  painter.drawImage(target, Picture(part));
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
