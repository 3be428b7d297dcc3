// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/picture_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace vexalon {

PictureGestures::PictureGestures(QWidget& view, PictureSize pictureSize)
    : QObject(&view), view_(view), pictureSize_(std::move(pictureSize)) {}

bool PictureGestures::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &view_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return Press(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseMove:
      return Move(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseButtonRelease:
      return Release(static_cast<QMouseEvent&>(*event));
    case QEvent::Wheel:
      return Wheel(static_cast<QWheelEvent&>(*event));
    default:
      return false;
  }
}

bool PictureGestures::OverPicture(QPointF point) const {
  const QSize size = pictureSize_();
  return point.x() >= 0 && point.y() >= 0 && point.x() < size.width() && point.y() < size.height();
}

}  // namespace vexalon
