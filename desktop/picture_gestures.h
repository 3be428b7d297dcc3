// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointF>
#include <QSize>
#include <functional>

class QMouseEvent;
class QWheelEvent;

namespace vexalon {

class ImageView;

// The mouse events of the view, handed to a gesture's Press, Move, Release and
// Wheel; each says whether it took the event. Their positions are in image pixels,
// whatever the display scale, so that a gesture does the same at every scale.
class PictureGestures : public QObject {
 public:
  using PictureSize = std::function<QSize()>;

 protected:
  PictureGestures(ImageView& view, PictureSize pictureSize);

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool OverPicture(QPointF point) const;

  virtual bool Press(const QMouseEvent& event) = 0;
  virtual bool Move(const QMouseEvent& event) = 0;
  virtual bool Release(const QMouseEvent& event) = 0;
  virtual bool Wheel(const QWheelEvent& event) = 0;

  ImageView& view_;
  PictureSize pictureSize_;
};

}  // namespace vexalon
