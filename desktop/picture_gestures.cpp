// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/picture_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "desktop/image_view.h"

namespace vexalon {

PictureGestures::PictureGestures(ImageView& view, PictureSize pictureSize)
    : QObject(&view), view_(view), pictureSize_(std::move(pictureSize)) {}

namespace {

// The event with its position on the picture, in image pixels.
QMouseEvent OnPicture(const QMouseEvent& event, const ImageView& view) {
  return QMouseEvent(event.type(), view.ToPicture(event.position()), event.globalPosition(),
                     event.button(), event.buttons(), event.modifiers(), event.pointingDevice());
}
QWheelEvent OnPicture(const QWheelEvent& event, const ImageView& view) {
  return QWheelEvent(view.ToPicture(event.position()), event.globalPosition(), event.pixelDelta(),
                     event.angleDelta(), event.buttons(), event.modifiers(), event.phase(),
                     event.inverted(), event.source(), event.pointingDevice());
}

}  // namespace

bool PictureGestures::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &view_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return Press(OnPicture(static_cast<QMouseEvent&>(*event), view_));
    case QEvent::MouseMove:
      return Move(OnPicture(static_cast<QMouseEvent&>(*event), view_));
    case QEvent::MouseButtonRelease:
      return Release(OnPicture(static_cast<QMouseEvent&>(*event), view_));
    case QEvent::Wheel:
      return Wheel(OnPicture(static_cast<QWheelEvent&>(*event), view_));
    default:
      return false;
  }
}

bool PictureGestures::OverPicture(QPointF point) const {
  const QSize size = pictureSize_();
  return point.x() >= 0 && point.y() >= 0 && point.x() < size.width() && point.y() < size.height();
}

}  // namespace vexalon
