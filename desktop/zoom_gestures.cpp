// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/zoom_gestures.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "desktop/image_view.h"

namespace vexalon {

namespace {

// One notch of an ordinary wheel, in eighths of a degree.
constexpr int kNotch = 120;

PictureRectangle ToPicture(const QRect& r) {
  return {double(r.left()), double(r.left() + r.width()), double(r.top()),
          double(r.top() + r.height())};
}

}  // namespace

QRect AspectRectangle(QPoint press, QPoint release, QSize picture) {
  const int width = std::abs(release.x() - press.x());
  const long long scaled = 2LL * width * picture.height();
  const int height = int((scaled + picture.width()) / (2LL * picture.width()));
  const int left = release.x() < press.x() ? press.x() - width : press.x();
  const int top = release.y() < press.y() ? press.y() - height : press.y();
  return {left, top, width, height};
}

ZoomGestures::ZoomGestures(ImageView& view, PictureSize pictureSize, RectangleHandler onRectangle)
    : PictureGestures(view, std::move(pictureSize)),
      onRectangle_(std::move(onRectangle)),
      band_(new QRubberBand(QRubberBand::Rectangle, &view)) {
  band_->setAttribute(Qt::WA_TransparentForMouseEvents);
  view.installEventFilter(this);
}

bool ZoomGestures::Press(const QMouseEvent& event) {
  if (drag_ != Drag::None) {
    const Qt::MouseButton held = drag_ == Drag::Zoom ? Qt::LeftButton : Qt::RightButton;
    if (event.buttons() & held) return true;  // another button during a drag: ignored
    EndDrag();                                // the drag's release went elsewhere
  }
  if (!OverPicture(event.position())) return false;
  if (event.button() == Qt::LeftButton) {
    drag_ = Drag::Zoom;
  } else if (event.button() == Qt::RightButton) {
    drag_ = Drag::Pan;
    view_.setCursor(Qt::ClosedHandCursor);
  } else {
    return false;
  }
  pressed_ = event.position().toPoint();
  return true;
}

bool ZoomGestures::Move(const QMouseEvent& event) {
  if (drag_ != Drag::Zoom) return drag_ != Drag::None;
  const QRect r = AspectRectangle(pressed_, event.position().toPoint(), pictureSize_());
  band_->setGeometry(view_.FromPicture(r).toAlignedRect());
  band_->setVisible(view_.FromPicture(r).width() >= kMinimumZoomDrag);
  return true;
}

bool ZoomGestures::Release(const QMouseEvent& event) {
  const Drag drag = drag_;
  const bool ends = (drag == Drag::Zoom && event.button() == Qt::LeftButton) ||
                    (drag == Drag::Pan && event.button() == Qt::RightButton);
  if (!ends) return drag != Drag::None;
  EndDrag();
  const QSize size = pictureSize_();
  const QPoint released = event.position().toPoint();
  // The handler may run a whole calculation: the gesture has ended before.
  if (drag == Drag::Zoom) {
    const QRect r = AspectRectangle(pressed_, released, size);
    if (view_.FromPicture(r).width() >= kMinimumZoomDrag) onRectangle_(ToPicture(r));
  } else {
    const QPoint moved = released - pressed_;
    if (!moved.isNull()) onRectangle_(PanBy(size.width(), size.height(), moved.x(), moved.y()));
  }
  return true;
}

void ZoomGestures::EndDrag() {
  drag_ = Drag::None;
  band_->hide();
  view_.unsetCursor();
}

bool ZoomGestures::Wheel(const QWheelEvent& event) {
  if (drag_ != Drag::None || !OverPicture(event.position())) return false;
  wheelAngle_ += event.angleDelta().y();
  const int notches = wheelAngle_ / kNotch;  // away from the user: in
  if (notches == 0) return true;
  wheelAngle_ -= notches * kNotch;
  const QSize size = pictureSize_();
  const QPointF at = event.position();
  onRectangle_(
      ZoomAroundPoint(size.width(), size.height(), at.x(), at.y(), std::ldexp(1.0, notches)));
  return true;
}

}  // namespace vexalon
