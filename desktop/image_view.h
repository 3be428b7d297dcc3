// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "image/indexed_image.h"
#include "image/smooth_picture.h"

namespace vexalon {

// The picture on the screen: the image in the current colours of its table, or the smooth
// picture in its place, at the display scale (1: one image pixel a screen pixel). The view is
// as large as the scaled picture; the window's scroll area around it centres it, or scrolls it
// when it is larger. While a picture grows over the last one (the full picture after a drag's
// drafts), the last one shows where the new one has not yet been drawn.
class ImageView : public QWidget {
 public:
  explicit ImageView(QWidget* parent = nullptr);

  void SetImage(const IndexedImage* image) { image_ = image; }
  // Shown instead of the image while set; of the image's size.
  void SetSmoothPicture(const SmoothPicture* smooth) { smooth_ = smooth; }
  // A lit picture (8-bit RGBA, of the image's size), shown instead of both while set; where it
  // is transparent a chequered ground shows through.
  void SetLitPicture(const QImage* lit) { lit_ = lit; }
  bool ShowsLitPicture() const { return lit_ != nullptr; }
  // The screen pixels an image pixel takes each way; the view takes the picture's size at it.
  void SetScale(double scale);
  double Scale() const { return scale_; }
  // After the picture's size changed: the view takes its new size.
  void FitToPicture();

  // Where a point of the view lies on the picture, in image pixels, and where a part of the
  // picture lies on the view.
  QPointF ToPicture(QPointF point) const { return point / scale_; }
  QRectF FromPicture(const QRectF& part) const;
  QSize PictureSize() const;
  // The part of the picture that `area` of the view shows.
  QRect ImageArea(const QRect& area) const;
  // Repaints the part of the view that shows these image pixels.
  void UpdatePicture(const QRect& part);

  // The picture shown where the current one has not been drawn since it was set; Uncover says
  // which image pixels have been drawn.
  void SetUnderlay(const QImage& picture);
  void Uncover(const QRect& part);
  void ClearUnderlay();
  bool HasUnderlay() const { return !underlay_.isNull(); }

  // The picture as the view shows it now (the underlay where it shows), at the image's size.
  QImage ShownPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage Picture(const QRect& part) const;

  const IndexedImage* image_ = nullptr;
  const SmoothPicture* smooth_ = nullptr;
  const QImage* lit_ = nullptr;
  double scale_ = 1.0;
  QImage underlay_;
  QRegion drawn_;  // of the image, since the underlay was set
};

// The given part of the image as a Qt image with the current colour table.
QImage ToQImage(const IndexedImage& image, const QRect& part);
// The given part of the smooth picture, 24 bits a pixel.
QImage ToQImage(const SmoothPicture& picture, const QRect& part);

}  // namespace vexalon
