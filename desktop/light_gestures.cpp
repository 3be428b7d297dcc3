// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/light_gestures.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace vexalon {

bool LightGestures::StartsDrag(const QMouseEvent& event) const {
  return event.button() == Qt::LeftButton && (event.modifiers() & Qt::AltModifier);
}

bool LightGestures::TakesWheel(const QWheelEvent& event) const {
  return event.modifiers() & Qt::AltModifier;
}

}  // namespace vexalon
