// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <functional>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "dialogs/init_parameter_dialog.h"
#include "engine/calculation_control.h"
#include "image/color_settings.h"
#include "jobs/headless_host.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/field_typing.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

class InitValuesCommandTest : public ::testing::Test {
 protected:
  InitValuesCommandTest() {
    window.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    window.resize(700, 560);
    window.show();
    QApplication::processEvents();
  }

  // Runs the command; the dialog, shown instead of run modally, is handed to
  // `drive`, and the command gets the dialog's result.
  void RunCommand(const std::function<void(InitParameterDialog&)>& drive) {
    window.RunDialog = [&](QDialog& d) {
      auto& dialog = dynamic_cast<InitParameterDialog&>(d);
      EXPECT_EQ(dialog.parentWidget(), &window);
      dialog.ShowMessage = [this](const QString& text) { messages.push_back(text); };
      dialog.show();
      drive(dialog);
      return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
    };
    window.Command(kCmInitValues);
  }

  static void Press(InitParameterDialog& dialog, int id) {
    QTest::mouseClick(dialog.Controls().Button(id), Qt::LeftButton);
  }

  VexalonWindow window;
  std::vector<QString> messages;
};

TEST_F(InitValuesCommandTest, OkCommitsTheEditsToBothRecords) {
  RunCommand([](InitParameterDialog& dialog) {
    Type(dialog.Field(3015), "30");
    Type(dialog.Field(3021), "12");
    Press(dialog, 1);
  });
  EXPECT_EQ(window.Control.FractalParameters.RotateY, 30.0f);
  EXPECT_EQ(window.Control.FractalParameters.MaxIterations, 12);
  EXPECT_TRUE(SameParameters(window.Control.WorkParameters, window.Control.FractalParameters));
  EXPECT_EQ(window.Control.Calculating, 0);  // nothing was running, nothing starts
}

TEST_F(InitValuesCommandTest, CancelAfterARefusedOkUndoesWhatItWrote) {
  window.Control.FractalParameters.VerticalResolution = 8;
  window.Control.UpdateWorkParameters();
  const ParameterRecord before = window.Control.FractalParameters;
  RunCommand([&](InitParameterDialog& dialog) {
    Type(dialog.Field(3001), "-2");
    Type(dialog.Field(3023), "0");
    Press(dialog, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(window.Control.FractalParameters.MinX, -2.0f);  // already written
    EXPECT_EQ(window.Control.FractalParameters.Step, 0);
    Press(dialog, 2);
  });
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Steps has to be greater than zero !")});
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
  EXPECT_TRUE(SameParameters(window.Control.WorkParameters, before));
}

TEST_F(InitValuesCommandTest, ClosingTheDialogAnyOtherWayUndoesToo) {
  const ParameterRecord before = window.Control.FractalParameters;
  RunCommand([](InitParameterDialog& dialog) {
    Type(dialog.Field(3024), "0");
    Press(dialog, 1);
    dialog.close();  // the close box
  });
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
}

TEST_F(InitValuesCommandTest, HelpOpensTheInitialValuesPage) {
  RunCommand([](InitParameterDialog& dialog) {
    Press(dialog, 1007);
    EXPECT_TRUE(dialog.isVisible());
    Press(dialog, 2);
  });
  HelpWindow* help = ExistingHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->Browser().source(), HelpPageForContext(kInitValuesHelpContext));
  help->close();
}

// Opened during a calculation, the dialog restarts it whichever way it ends: the picture is
// cleared at once (a pixel spoilt meanwhile with it) and drawn anew for the values then in
// force. So too when the calculation ended by itself while the dialog was open; Cancel then
// still undoes what a refused OK wrote.
TEST_F(InitValuesCommandTest, EitherEndingRestartsARunningCalculation) {
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
  MakeQuick(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  const ParameterRecord quick = window.Control.FractalParameters;
  for (const bool ok : {true, false}) {
    for (const bool endedMeanwhile : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (ok ? "OK" : "Cancel") << ", the run ended meanwhile " << endedMeanwhile);
      window.Command(kCmCalculate);
      RunCommand([&](InitParameterDialog& dialog) {
        window.Image->SetPixel(0, 0, 7);
        Type(dialog.Field(3016), "25");
        if (!ok) {
          Type(dialog.Field(3023), "0");  // Steps: the OK is refused, its values written
          Press(dialog, 1);
        }
        // A run that ends now takes what the dialog wrote into WorkParameters.
        if (endedMeanwhile) {
          EXPECT_TRUE(WaitUntilIdle(window));
        }
        Press(dialog, ok ? 1 : 2);
      });
      EXPECT_EQ(window.Control.Calculating, 1);
      const std::vector<uint8_t> pixels = Pixels(*window.Image);
      EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t n) { return n == 255; }));
      ASSERT_TRUE(WaitUntilIdle(window));
      ParameterRecord expected = quick;
      if (ok) expected.RotateZ = 25.0f;
      EXPECT_TRUE(SameParameters(window.Control.FractalParameters, expected));
      EXPECT_TRUE(SameParameters(window.Control.WorkParameters, expected));
      EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(expected, 320, 200));
      window.Control.FractalParameters = quick;
      window.Control.UpdateWorkParameters();
    }
  }
}

}  // namespace
}  // namespace vexalon
