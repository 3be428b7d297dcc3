// SPDX-License-Identifier: GPL-3.0-or-later
// The Lighting dialog: its labelled fields and their mnemonics, the transfer of the settings
// both ways, the limits from the lighting table, a slider drag handed on as drafts and ended
// as one change; in the window, every change an undo step that shows at once, a drag one step,
// and Init Values, Load Values and Save Values with the [Lighting] section.

#include "dialogs/lighting_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTemporaryDir>
#include <cstring>
#include <set>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"

namespace vexalon {
namespace {

// The dialog's fields in their order, as the user reads them.
const struct {
  const char* Key;
  const char* Label;
} kFields[] = {
    {"Shadows", "Sha&dows:"},
    {"Softness", "So&ftness:"},
    {"AmbientOcclusion", "&Ambient occlusion:"},
    {"Specular", "S&pecular:"},
    {"Shininess", "S&hininess:"},
    {"Fog", "F&og:"},
    {"Exposure", "E&xposure:"},
    {"ColourFrom", "&Colour from:"},
    {"Background", "&Background:"},
    {"FieldOfView", "Field of &view:"},
};

const FieldRow<LightingRecord>& Row(const char* key) {
  for (const auto& row : kLightingFields) {
    if (std::strcmp(row.Key, key) == 0) return row;
  }
  throw "no such row";
}

struct Change {
  LightingRecord Lighting;
  bool Live;
};

class LightingDialogTest : public ::testing::Test {
 protected:
  LightingDialogTest() {
    dialog.OnChange = [this](const LightingRecord& l, bool live) { changes.push_back({l, live}); };
  }
  LightingDialog dialog;
  std::vector<Change> changes;
};

TEST_F(LightingDialogTest, EveryFieldHasItsLabelAndAMnemonicOfItsOwn) {
  dialog.adjustSize();
  dialog.layout()->activate();
  std::set<QChar> letters;
  int previous = -1;
  for (const auto& field : kFields) {
    QLabel* label = dialog.Label(field.Key);
    ASSERT_NE(label, nullptr) << field.Key;
    EXPECT_EQ(label->text(), QString::fromUtf8(field.Label));
    const QString text = label->text();
    const QChar letter = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
    EXPECT_TRUE(letters.insert(letter).second) << field.Label;
    // The mnemonic takes the user to the field it labels.
    QWidget* input = dialog.Choice(field.Key) ? static_cast<QWidget*>(dialog.Choice(field.Key))
                                              : dialog.Number(field.Key);
    ASSERT_NE(input, nullptr) << field.Key;
    EXPECT_EQ(label->buddy(), input) << field.Key;
    // Fields below one another, in this order.
    const int y = input->mapTo(&dialog, QPoint()).y();
    EXPECT_GT(y, previous) << field.Key;
    previous = y;
  }
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.Choice("Renderer"), nullptr);  // the menu's choice
}

TEST_F(LightingDialogTest, TheFieldsShowTheSettingsAndTheTablesLimits) {
  LightingRecord lighting = kDefaultLighting;
  lighting.Shadows = ShadowKind::Hard;
  lighting.Exposure = -2.5f;
  lighting.Shininess = 200.0f;
  lighting.FieldOfView = 30.0f;
  lighting.ColourFrom = ColourSource::Shade;
  lighting.Background = BackgroundKind::Transparent;
  dialog.SetLighting(lighting);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(SameLighting(dialog.Lighting(), lighting));
  EXPECT_EQ(dialog.Choice("Shadows")->currentText(), QStringLiteral("Hard"));
  EXPECT_EQ(dialog.Choice("ColourFrom")->currentText(), QStringLiteral("The shade"));
  EXPECT_EQ(dialog.Choice("Background")->currentText(), QStringLiteral("Transparent"));
  EXPECT_EQ(dialog.Number("Exposure")->value(), -2.5);
  EXPECT_EQ(dialog.Number("Shininess")->value(), 200.0);
  EXPECT_EQ(dialog.Number("FieldOfView")->value(), 30.0);
  // A penumbra only for soft shadows.
  EXPECT_FALSE(dialog.Number("Softness")->isEnabled());
  for (const char* key :
       {"Softness", "AmbientOcclusion", "Specular", "Shininess", "Fog", "Exposure"}) {
    EXPECT_EQ(dialog.Number(key)->minimum(), Row(key).Min) << key;
    EXPECT_EQ(dialog.Number(key)->maximum(), Row(key).Max) << key;
  }
  // 0 switches the perspective off; 1 to 120 degrees otherwise.
  EXPECT_EQ(dialog.Number("FieldOfView")->minimum(), 0.0);
  EXPECT_EQ(dialog.Number("FieldOfView")->maximum(), Row("FieldOfView").Max);
  dialog.Number("FieldOfView")->setValue(0.4);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Lighting.FieldOfView, 1.0f);  // within the field's values
}

TEST_F(LightingDialogTest, ChoicesAndNumbersAreHandedOnAtOnce) {
  dialog.Choice("Shadows")->activated(int(ShadowKind::Off));
  dialog.Number("Fog")->setValue(0.25);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Lighting.Shadows, ShadowKind::Off);
  EXPECT_FALSE(changes[0].Live);
  EXPECT_EQ(changes[1].Lighting.Fog, 0.25f);
  EXPECT_EQ(changes[1].Lighting.Shadows, ShadowKind::Off);  // the earlier change stays
  EXPECT_FALSE(changes[1].Live);
  // The slider follows the number, and the number the slider.
  EXPECT_EQ(dialog.Slider("Fog")->value(), 250);
  dialog.Slider("Fog")->setValue(500);
  EXPECT_EQ(dialog.Number("Fog")->value(), 0.5);
}

TEST_F(LightingDialogTest, ASliderDragIsHandedOnLiveAndEndsOnce) {
  QSlider& slider = *dialog.Slider("Exposure");
  slider.setSliderDown(true);
  for (int position : {600, 700, 800}) slider.setValue(position);
  slider.setSliderDown(false);  // the release
  ASSERT_EQ(changes.size(), 4u);
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(changes[std::size_t(n)].Live) << n;
  EXPECT_FALSE(changes[3].Live);
  EXPECT_EQ(changes[3].Lighting.Exposure, 6.0f);  // -10 .. 10 across the slider
}

// The dialog in the window.
class LightingInTheWindowTest : public ::testing::Test {
 protected:
  LightingInTheWindowTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.ChooseFileToOpen = [this](const QStringList&) { return chosen; };
    window.ChooseFileToSave = window.ChooseFileToOpen;
    window.show();
    EXPECT_TRUE(window.UseImageSize(96, 64));
    window.Control.FractalParameters.MaxIterations = 6;
    window.Control.UpdateWorkParameters();
    window.Command(kCmLitRenderer);
    EXPECT_TRUE(WaitUntilIdle(window));
    window.Command(kCmLighting);
    dialog = window.LightingPanel();
  }
  void Settle() { ASSERT_TRUE(WaitUntilIdle(window)); }

  QTemporaryDir dir;
  VexalonWindow window;
  LightingDialog* dialog = nullptr;
  std::vector<QString> errors;
  QString chosen;
};

TEST_F(LightingInTheWindowTest, EachChangeIsAStepAndADragIsOne) {
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  const SceneRecord start = window.CurrentScene();
  dialog->Number("Specular")->setValue(0.8);
  EXPECT_TRUE(window.Control.Calculating);  // shown at once
  Settle();
  EXPECT_EQ(window.Lighting.Specular, 0.8f);
  EXPECT_EQ(window.LastLitWork().Traced, 0);

  const SceneRecord beforeDrag = window.CurrentScene();
  QSlider& slider = *dialog->Slider("Softness");
  slider.setSliderDown(true);
  for (int position : {100, 200, 300}) {
    slider.setValue(position);
    Settle();
  }
  slider.setSliderDown(false);
  Settle();
  EXPECT_EQ(window.Lighting.Softness, 0.3f);
  EXPECT_EQ(window.LastLitWork().Traced, 0);  // the light's rays again, no surface

  window.Command(kCmUndo);  // the whole drag
  Settle();
  EXPECT_TRUE(SameScene(window.CurrentScene(), beforeDrag));
  EXPECT_EQ(float(dialog->Number("Softness")->value()), beforeDrag.Lighting.Softness);
  window.Command(kCmUndo);  // the specular light
  Settle();
  EXPECT_TRUE(SameScene(window.CurrentScene(), start));
  EXPECT_EQ(float(dialog->Number("Specular")->value()), start.Lighting.Specular);
}

TEST_F(LightingInTheWindowTest, LoadAndSaveValuesCarryTheSectionThroughTheDialog) {
  SceneRecord scene = window.CurrentScene();
  scene.Lighting.Exposure = 2.0f;
  scene.Lighting.Shadows = ShadowKind::Hard;
  chosen = dir.filePath(QStringLiteral("in.vxn"));
  ASSERT_TRUE(SaveParameterFile(chosen.toStdString(), scene));
  window.Command(kCmLoadValues);
  EXPECT_EQ(dialog->Number("Exposure")->value(), 2.0);
  EXPECT_EQ(dialog->Choice("Shadows")->currentText(), QStringLiteral("Hard"));

  dialog->Number("Fog")->setValue(0.4);
  Settle();
  chosen = dir.filePath(QStringLiteral("out.vxn"));
  window.Command(kCmSaveValues);
  ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  const std::string saved = ReadBytes(chosen);
  EXPECT_NE(saved.find("[Lighting]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Fog=0.400000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Exposure=2.000000"), std::string::npos) << saved;
}

}  // namespace
}  // namespace vexalon
