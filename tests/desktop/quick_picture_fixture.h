// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointF>
#include <QString>
#include <QWheelEvent>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "engine/parameter_record.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {

// A shown window, larger than its 320 x 200 picture of quick parameters (`start`), whose
// error messages are collected; the mouse gestures' tests drive its view.
class QuickPictureTest : public ::testing::Test {
 protected:
  QuickPictureTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.resize(700, 560);  // the view is larger than the picture
    window.show();
    QApplication::processEvents();
    window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
    MakeQuick(window.Control.FractalParameters);
    window.Control.UpdateWorkParameters();
    start = window.Control.FractalParameters;
  }

  QWidget& View() { return window.View(); }

  void Wheel(QPointF at, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, View().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&View(), &event);
  }

  VexalonWindow window;
  ParameterRecord start;
  std::vector<QString> errors;
};

}  // namespace vexalon
