// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/julia_preview.h"

class QLabel;
class QPainter;
class QPoint;
class QWidget;

namespace vexalon {

// A point of the complex plane.
struct PlanePoint {
  double Re;
  double Im;
};

// The initial values dialog's tool for choosing the first two components of
// the Julia constant: a map of the plane (the Mandelbrot set) with a cross-hair
// at the chosen point, and a preview of the Julia set of that point. A click on
// the map picks a point and shows its parts; the dialog's fields and the
// parameters are never written, the user types a picked value in.
class ConstantPicker {
 public:
  // The hidden frames mark where the map and the preview are drawn; the
  // labels show a picked point. fieldsConstant reads the constant's first two
  // components from the dialog's fields as they stand. All belong to the dialog.
  ConstantPicker(const QWidget& mapFrame, const QWidget& previewFrame, QLabel& realLabel,
                 QLabel& imaginaryLabel, std::function<PlanePoint()> fieldsConstant);

  // Draws the map, the preview and the cross-hair with a painter on the dialog.
  // The first paint puts the cross-hair on the fields' constant and computes
  // its preview; later paints only draw.
  void Paint(QPainter& painter);

  // A left click at this point of the dialog: on the map (edges included) it
  // picks the point there, computes its preview and shows its parts. True when
  // it did; the dialog must then be repainted.
  bool Click(const QPoint& at);

  // The map's rectangle as the last paint found it (empty before the first).
  const QRect& MapArea() const { return mapArea_; }
  // The cross-hair, relative to the map's top-left corner; -1, -1 before the
  // first paint.
  int16_t MarkerX() const { return markerX_; }
  int16_t MarkerY() const { return markerY_; }
  // The one-pixel-wide lines of the cross-hair; a line whose position lies
  // outside the map is left out.
  std::vector<QRect> CrossHair() const;

  const TwoColorBitmap& Preview() const { return preview_; }
  // How many previews have been computed since the picker was made.
  int PreviewsComputed() const { return previewsComputed_; }

 private:
  void ComputePreview(PlanePoint w);

  const QWidget& mapFrame_;
  const QWidget& previewFrame_;
  QLabel& realLabel_;
  QLabel& imaginaryLabel_;
  std::function<PlanePoint()> fieldsConstant_;

  TwoColorBitmap preview_;
  QImage mapImage_;
  QImage previewImage_;
  QRect mapArea_;
  int16_t markerX_ = -1;
  int16_t markerY_ = -1;
  bool setUp_ = false;
  int previewsComputed_ = 0;
};

}  // namespace vexalon
