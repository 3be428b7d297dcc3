// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "image/indexed_image.h"
#include "image/smooth_picture.h"

namespace vexalon {

// The main window's client area: shows the image at its top-left corner, one
// image pixel per screen pixel, in the current colours of its table, or the
// smooth picture in its place. The rest shows the window's ordinary background.
class ImageView : public QWidget {
 public:
  explicit ImageView(QWidget* parent = nullptr);

  void SetImage(const IndexedImage* image) { image_ = image; }
  // Shown instead of the image while set; of the image's size.
  void SetSmoothPicture(const SmoothPicture* smooth) { smooth_ = smooth; }

  // The part of the view that the image covers and `area` asks for.
  QRect ImageArea(const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const IndexedImage* image_ = nullptr;
  const SmoothPicture* smooth_ = nullptr;
};

// The given part of the image as a Qt image with the current colour table.
QImage ToQImage(const IndexedImage& image, const QRect& part);
// The given part of the smooth picture, 24 bits a pixel.
QImage ToQImage(const SmoothPicture& picture, const QRect& part);

}  // namespace vexalon
