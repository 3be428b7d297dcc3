// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer's settings in the window: a [Lighting] section that comes with a parameter
// file stays with the parameters, is saved again, follows undo and redo and goes into the
// keyframes; with Renderer=Lit the window draws the lit picture (lit_window_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"
#include "tests/desktop/file_bytes.h"
#include "tests/desktop/file_commands_fixture.h"

namespace vexalon {
namespace {

SceneRecord LitScene() {
  SceneRecord scene = DefaultScene();
  scene.Fractal.RotateY = 30.0f;
  scene.Lighting.Renderer = RendererKind::Lit;
  scene.Lighting.FieldOfView = 40.0f;
  scene.Lighting.Shadows = ShadowKind::Hard;
  scene.Lighting.Exposure = 1.5f;
  return scene;
}

class LightingValuesTest : public FileCommandsTest {
 protected:
  bool WindowHolds(const SceneRecord& scene) const {
    return SameScene(window.CurrentScene(), scene) &&
           SameParameters(window.Control.WorkParameters, scene.Fractal);
  }
  void WaitForTheCalculation() {
    while (window.Control.Calculating) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
};

TEST_F(LightingValuesTest, ALoadedSectionIsKeptAndSavedAgain) {
  const std::string lit = WriteScene("", LitScene());
  chosen = PathOf("lit.vxn");
  WriteBytes(chosen, lit);
  window.Command(kCmLoadValues);
  ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
  EXPECT_TRUE(WindowHolds(LitScene()));

  chosen = PathOf("again.vxn");
  window.Command(kCmSaveValues);
  EXPECT_EQ(ReadBytes(chosen), lit);

  // A classic file brings the classic lighting: its values are the whole picture.
  SceneRecord classic = DefaultScene();
  classic.Fractal.MaxIterations = 30;
  chosen = PathOf("classic.vxn");
  WriteBytes(chosen, WriteScene("", classic));
  window.LoadValuesFrom(chosen);  // as a drop or the command line opens it
  EXPECT_TRUE(WindowHolds(classic));
  chosen = PathOf("classic again.vxn");
  window.Command(kCmSaveValues);
  EXPECT_EQ(ReadBytes(chosen), WriteParameters("", classic.Fractal));
}

TEST_F(LightingValuesTest, UndoAndRedoOfALoadTakeTheLightingAlong) {
  const SceneRecord before = window.CurrentScene();
  chosen = PathOf("lit.vxn");
  WriteBytes(chosen, WriteScene("", LitScene()));
  window.Command(kCmLoadValues);
  ASSERT_TRUE(WindowHolds(LitScene()));

  window.Command(kCmUndo);
  WaitForTheCalculation();
  EXPECT_TRUE(WindowHolds(before));
  window.Command(kCmRedo);
  WaitForTheCalculation();
  EXPECT_TRUE(WindowHolds(LitScene()));

  // A file that differs in its lighting alone is a step of its own.
  SceneRecord softer = LitScene();
  softer.Lighting.Shadows = ShadowKind::Soft;
  WriteBytes(chosen, WriteScene("", softer));
  window.Command(kCmLoadValues);
  EXPECT_TRUE(WindowHolds(softer));
  window.Command(kCmUndo);
  WaitForTheCalculation();
  EXPECT_TRUE(WindowHolds(LitScene()));
}

TEST_F(LightingValuesTest, ABadLightingValueIsReportedAndChangesNothing) {
  const SceneRecord before = window.CurrentScene();
  chosen = PathOf("bad.vxn");
  WriteBytes(chosen, WriteParameters("", LitScene().Fractal) + "[Lighting]\r\nShadows=Dim\r\n");
  window.Command(kCmLoadValues);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(chosen)) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains(QStringLiteral("Shadows=Dim is not Off, Hard or Soft")))
      << errors[0].toStdString();
  EXPECT_TRUE(WindowHolds(before));
  EXPECT_FALSE(window.History().CanUndo());
}

TEST_F(LightingValuesTest, KeyframesKeepTheLighting) {
  chosen = PathOf("lit.vxn");
  WriteBytes(chosen, WriteScene("", LitScene()));
  window.Command(kCmLoadValues);
  window.Command(kCmAddKeyframe);
  ASSERT_EQ(window.Keyframes().size(), 1u);
  EXPECT_TRUE(SameScene(window.Keyframes()[0], LitScene()));

  // Showing a key brings its lighting back.
  SceneRecord other = LitScene();
  other.Lighting.Fog = 0.5f;
  window.ShowView(other);
  WaitForTheCalculation();
  EXPECT_TRUE(WindowHolds(other));
  window.Command(kCmUndo);
  WaitForTheCalculation();
  EXPECT_TRUE(WindowHolds(LitScene()));
}

}  // namespace
}  // namespace vexalon
