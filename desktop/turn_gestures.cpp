// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/turn_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "desktop/image_view.h"

namespace vexalon {

namespace {

constexpr int kNotch = 120;  // one notch of an ordinary wheel, in eighths of a degree

}  // namespace

TurnGestures::TurnGestures(ImageView& view, PictureSize pictureSize,
                           std::function<void()> onTurnStart, TurnHandler onTurn,
                           TurnHandler onTurnEnd, FourthHandler onFourth)
    : PictureGestures(view, std::move(pictureSize)),
      onTurnStart_(std::move(onTurnStart)),
      onTurn_(std::move(onTurn)),
      onTurnEnd_(std::move(onTurnEnd)),
      onFourth_(std::move(onFourth)) {
  view.installEventFilter(this);
}

bool TurnGestures::Press(const QMouseEvent& event) {
  if (Turning()) {
    if (event.buttons() & button_) return true;  // another button during a turn: ignored
    // The turn's release went elsewhere: the turn ends where it was last seen.
    button_ = Qt::NoButton;
    view_.unsetCursor();
    onTurnEnd_(last_ - pressed_);
  }
  // A drag starts with its button alone; one pressed during a zoom is the zoom's.
  if (event.buttons() != event.button() || !OverPicture(event.position())) return false;
  if (!StartsDrag(event)) return false;
  button_ = event.button();
  pressed_ = last_ = event.position().toPoint();
  view_.setCursor(Qt::SizeAllCursor);
  onTurnStart_();
  return true;
}

bool TurnGestures::Move(const QMouseEvent& event) {
  if (!Turning()) return false;
  const QPoint at = event.position().toPoint();
  if (at == last_) return true;
  last_ = at;
  onTurn_(at - pressed_);
  return true;
}

bool TurnGestures::Release(const QMouseEvent& event) {
  if (!Turning()) return false;
  if (event.button() != button_) return true;
  button_ = Qt::NoButton;
  view_.unsetCursor();
  // The handler may run a whole calculation: the gesture has ended before.
  onTurnEnd_(event.position().toPoint() - pressed_);
  return true;
}

bool TurnGestures::StartsDrag(const QMouseEvent& event) const {
  const bool middle = event.button() == Qt::MiddleButton;
  const bool shiftLeft =
      event.button() == Qt::LeftButton && (event.modifiers() & Qt::ShiftModifier);
  return middle || shiftLeft;
}

bool TurnGestures::TakesWheel(const QWheelEvent& event) const {
  return event.modifiers() & Qt::ControlModifier;
}

bool TurnGestures::Wheel(const QWheelEvent& event) {
  if (!TakesWheel(event)) return false;
  if (!OverPicture(event.position())) return false;
  if (Turning()) return true;
  // With Shift held some systems report the wheel as a horizontal one.
  const QPoint delta = event.angleDelta();
  wheelAngle_ += delta.y() != 0 ? delta.y() : delta.x();
  const int notches = wheelAngle_ / kNotch;
  if (notches == 0) return true;
  wheelAngle_ -= notches * kNotch;
  onFourth_(notches, (event.modifiers() & Qt::ShiftModifier) != 0);
  return true;
}

int NextDraftBlockSize(int current, double seconds) {
  const double perSample = seconds / (1.0 / (double(current) * current));
  // Up to 16: a large picture on a machine of two cores still follows the hand.
  for (int block : {1, 2, 3, 4, 5, 8, 12}) {
    if (perSample / (double(block) * block) <= kDraftSeconds) return block;
  }
  return 16;
}

}  // namespace vexalon
