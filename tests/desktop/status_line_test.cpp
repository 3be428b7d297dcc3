// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's readout of the view beside the progress, and what it says of a picture that
// is still to be calculated.

#include "desktop/status_line.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

TEST(StatusLineTest, TheViewReadsAsAnglesFourthCoordinateZoomAndSmoothing) {
  ParameterRecord view = kDefaultParameters;
  EXPECT_EQ(
      ViewText(view, 1),
      QStringLiteral("Rotation X 0°, Y 0°, Z 0° · 4th dimension 0 · Zoom 1× · Smoothing Off"));
  view.RotateX = -12.54f;
  view.RotateY = 35.0f;
  view.RotateZ = 179.96f;
  view.FourthDimension = 0.05f;
  // A box a quarter as wide is four times the default's zoom; its height does not count.
  view.MinX = -0.3325f;
  view.MaxX = 0.3325f;
  view.MinY = -0.1f;
  EXPECT_EQ(ViewText(view, 3),
            QStringLiteral("Rotation X -12.5°, Y 35°, Z 180° · 4th dimension 0.05 · Zoom 4× · "
                           "Smoothing 3 x 3"));
  view.MinX = -0.001f;
  view.MaxX = 0.001f;
  EXPECT_TRUE(ViewText(view, 1).contains(QStringLiteral("Zoom 1330×")));
  view.MaxX = view.MinX;
  EXPECT_TRUE(ViewText(view, 1).contains(QStringLiteral("Zoom ?×")));
}

TEST(StatusLineTest, ThePictureStillToBeCalculatedIsSaid) {
  QTemporaryDir dir;
  VexalonWindow window;
  window.show();
  EXPECT_EQ(window.Status().Text(),
            QStringLiteral("640 x 480, not calculated yet (F5: calculate)"));
  EXPECT_TRUE(window.Status().ViewShown().endsWith(QStringLiteral("Smoothing Off")));
  window.Command(FixedImageSizeCommand(320, 200));
  MakeQuick(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  Calculate(window);
  EXPECT_TRUE(window.Status().Text().startsWith(QStringLiteral("320 x 200 in ")));

  // A smoothing change, an image size, and values loaded between runs each leave a picture to
  // be calculated; the readout follows.
  window.Command(SmoothingCommand(2));
  EXPECT_EQ(window.Status().Text(),
            QStringLiteral("320 x 200, not calculated yet (F5: calculate)"));
  EXPECT_TRUE(window.Status().ViewShown().endsWith(QStringLiteral("Smoothing 2 x 2")));
  Calculate(window);
  window.Command(FixedImageSizeCommand(640, 400));
  EXPECT_EQ(window.Status().Text(),
            QStringLiteral("640 x 400, not calculated yet (F5: calculate)"));
  Calculate(window);
  SceneRecord turned = window.CurrentScene();
  turned.Fractal.RotateY = 35;
  const QString path = dir.filePath(QStringLiteral("turned.VXN"));
  ASSERT_TRUE(SaveParameterFile(path.toStdString(), turned));
  window.LoadValuesFrom(path);
  EXPECT_EQ(window.Status().Text(),
            QStringLiteral("640 x 400, not calculated yet (F5: calculate)"));
  EXPECT_TRUE(window.Status().ViewShown().contains(QStringLiteral("Y 35°")));
}

}  // namespace
}  // namespace vexalon
