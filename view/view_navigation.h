// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "engine/parameter_record.h"

namespace vexalon {

// A rectangle in picture coordinates: columns from the image's left edge, rows
// from its top edge, fractions allowed. It may reach beyond the picture.
struct PictureRectangle {
  double Left, Right, Top, Bottom;
};

// The record whose picture shows the rectangle of the record's picture (of
// width x height pixels) as a whole picture. Every value is worked out in
// double and stored once as a single; a rotated box is moved so that each ray
// of the new view starts where the old view's ray through the same point of
// the rectangle started, and the light with it. Nothing else changes.
// Refused (no value) when the new box would be empty in singles (MinX >= MaxX
// or MinY >= MaxY: zoomed in past float precision) or not finite.
std::optional<ParameterRecord> ZoomToRectangle(const ParameterRecord& record, int width, int height,
                                               const PictureRectangle& rectangle);

// The rectangle that zooms by `factor` around the point (x, y), which stays
// where it is: factor 2 shows half the width and height, 0.5 twice as much.
PictureRectangle ZoomAroundPoint(int width, int height, double x, double y, double factor);

// The rectangle that moves the picture by (dx, dy) pixels, right and down: the
// whole picture shifted the opposite way.
PictureRectangle PanBy(int width, int height, double dx, double dy);

}  // namespace vexalon
