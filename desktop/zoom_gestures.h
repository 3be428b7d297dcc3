// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

#include "desktop/picture_gestures.h"
#include "view/view_navigation.h"

class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace vexalon {

// The mouse over the picture: a left-drag draws a rectangle of the picture's
// aspect and zooms into it, the wheel zooms by 2 per notch around the cursor,
// a right-drag moves the picture with the mouse. Each hands one rectangle of
// the picture to `onRectangle`. Presses and the wheel outside the picture are
// left alone.
class ZoomGestures : public PictureGestures {
 public:
  using RectangleHandler = std::function<void(const PictureRectangle&)>;

  ZoomGestures(ImageView& view, PictureSize pictureSize, RectangleHandler onRectangle);

 private:
  enum class Drag { None, Zoom, Pan };

  bool Press(const QMouseEvent& event) override;
  bool Move(const QMouseEvent& event) override;
  bool Release(const QMouseEvent& event) override;
  bool Wheel(const QWheelEvent& event) override;
  void EndDrag();

  RectangleHandler onRectangle_;
  QRubberBand* band_;
  Drag drag_ = Drag::None;
  QPoint pressed_;
  int wheelAngle_ = 0;  // eighths of a degree not yet turned into notches
};

// The zoom rectangle of a left-drag: as wide as the drag, its height that width
// times the picture's height / width to the nearest pixel (halves up), reaching
// from the press point towards the release point.
QRect AspectRectangle(QPoint press, QPoint release, QSize picture);

// Drags narrower than this many screen pixels are clicks.
inline constexpr int kMinimumZoomDrag = 4;

}  // namespace vexalon
