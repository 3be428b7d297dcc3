// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <functional>

#include "desktop/picture_gestures.h"

class QMouseEvent;
class QWheelEvent;

namespace vexalon {

// The mouse over the picture, for turning: a middle-button drag, or a
// Shift+left-button drag, turns the object (`onTurn` with the distance from
// the press, in image pixels, at every move; `onTurnEnd` once at the release),
// and Ctrl+wheel moves the fourth coordinate (`onFourth` with the notches, up
// positive, and whether Shift makes them fine). Installed after the zoom
// gestures, it sees the events first and takes only its own.
class TurnGestures : public PictureGestures {
 public:
  using TurnHandler = std::function<void(QPoint moved)>;
  using FourthHandler = std::function<void(int notches, bool fine)>;

  TurnGestures(ImageView& view, PictureSize pictureSize, std::function<void()> onTurnStart,
               TurnHandler onTurn, TurnHandler onTurnEnd, FourthHandler onFourth);

  bool Turning() const { return button_ != Qt::NoButton; }

 protected:
  // Whether a press of its button alone over the picture starts the drag: the middle button,
  // or the left one with Shift.
  virtual bool StartsDrag(const QMouseEvent& event) const;
  // Whether the wheel is the gesture's: with Ctrl.
  virtual bool TakesWheel(const QWheelEvent& event) const;

 private:
  bool Press(const QMouseEvent& event) override;
  bool Move(const QMouseEvent& event) override;
  bool Release(const QMouseEvent& event) override;
  bool Wheel(const QWheelEvent& event) override;

  std::function<void()> onTurnStart_;
  TurnHandler onTurn_, onTurnEnd_;
  FourthHandler onFourth_;
  Qt::MouseButton button_ = Qt::NoButton;  // the button that turns, while it is held
  QPoint pressed_, last_;
  int wheelAngle_ = 0;  // eighths of a degree not yet turned into notches
};

// The block size of a drag's next draft, from the last one's block size and
// the seconds its whole picture took (or would have taken): the finest of 1,
// 2, 3, 4, 5, 8, 12 and 16 that keeps a draft within 35 ms, counting its time as
// the number of samples, 1 / block size squared; 16 when none does.
int NextDraftBlockSize(int current, double seconds);
// What a draft may take: 28 pictures a second, leaving time for the events.
inline constexpr double kDraftSeconds = 0.035;

}  // namespace vexalon
