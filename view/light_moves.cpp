// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/light_moves.h"

namespace vexalon {

ParameterRecord MoveLightByDrag(const ParameterRecord& record, int width, int height, double dx,
                                double dy) {
  ParameterRecord moved = record;
  if (width < 1 || height < 1) return moved;
  const double across = (double(record.MaxX) - double(record.MinX)) * dx / width;
  const double up = (double(record.MaxY) - double(record.MinY)) * dy / height;
  moved.LightX = static_cast<float>(double(record.LightX) + across);
  moved.LightY = static_cast<float>(double(record.LightY) - up);
  return moved;
}

ParameterRecord MoveLightInDepth(const ParameterRecord& record, double fraction) {
  ParameterRecord moved = record;
  const double depth = double(record.MaxZ) - double(record.MinZ);
  moved.LightZ = static_cast<float>(double(record.LightZ) + depth * fraction);
  return moved;
}

}  // namespace vexalon
