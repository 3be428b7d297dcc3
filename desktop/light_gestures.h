// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/turn_gestures.h"

namespace vexalon {

// The mouse over the picture, for the light point: a left-button drag with Alt held moves it
// in the view's plane (`onMove` with the distance from the press, in image pixels, at every
// move; `onMoveEnd` at the release), and the wheel with Alt moves it in depth (`onDepth` with
// the notches, up positive, away from the viewer; Shift makes them fine). Ctrl may be held as
// well, for window managers that take Alt with the mouse for themselves. Installed after the
// turning gestures, it sees the events before them.
class LightGestures : public TurnGestures {
 public:
  LightGestures(ImageView& view, PictureSize pictureSize, std::function<void()> onMoveStart,
                TurnHandler onMove, TurnHandler onMoveEnd, FourthHandler onDepth)
      : TurnGestures(view, std::move(pictureSize), std::move(onMoveStart), std::move(onMove),
                     std::move(onMoveEnd), std::move(onDepth)) {}

 protected:
  bool StartsDrag(const QMouseEvent& event) const override;
  bool TakesWheel(const QWheelEvent& event) const override;
};

}  // namespace vexalon
