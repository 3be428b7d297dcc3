// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "image/indexed_image.h"

namespace vexalon {

// The main window's client area: shows the image at its top-left corner, one
// image pixel per screen pixel, in the current colours of its table. The rest
// shows the window's ordinary background.
class ImageView : public QWidget {
 public:
  explicit ImageView(QWidget* parent = nullptr);

  void SetImage(const IndexedImage* image) { image_ = image; }

  // The part of the view that the image covers and `area` asks for.
  QRect ImageArea(const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const IndexedImage* image_ = nullptr;
};

// The given part of the image as a Qt image with the current colour table.
QImage ToQImage(const IndexedImage& image, const QRect& part);

}  // namespace vexalon
