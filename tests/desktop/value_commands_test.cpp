// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "engine/calculation_control.h"
#include "image/color_settings.h"
#include "jobs/headless_host.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"
#include "tests/desktop/file_commands_fixture.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

const char kDefaultFile[] =
    "[Vexalon_v1.1]\r\n"
    "MinX=-1.330000\r\n"
    "MinY=-1.000000\r\n"
    "MinZ=-1.700000\r\n"
    "MaxX=1.330000\r\n"
    "MaxY=1.000000\r\n"
    "MaxZ=1.700000\r\n"
    "LightX=-1.000000\r\n"
    "LightY=1.000000\r\n"
    "LightZ=-3.000000\r\n"
    "RotateX=0.000000\r\n"
    "RotateY=0.000000\r\n"
    "RotateZ=0.000000\r\n"
    "i=-0.456426\r\n"
    "j=0.510553\r\n"
    "k=0.122400\r\n"
    "l=-0.092400\r\n"
    "MaxIterations=20\r\n"
    "4th-Dimension=0.000000\r\n"
    "Step=200\r\n"
    "FineStep=20\r\n"
    "HorizontalResolution=1\r\n"
    "VerticalResolution=1\r\n";

ParameterRecord Defaults() {
  ParameterRecord p;
  SetDefaultParameters(p);
  return p;
}

ParameterRecord Quick() {
  ParameterRecord p = Defaults();
  MakeQuick(p);
  return p;
}

class ValueCommandsTest : public FileCommandsTest {
 protected:
  QString Caption() const { return window.windowTitle(); }
  bool BothRecordsAre(const ParameterRecord& p) const {
    return SameParameters(window.Control.FractalParameters, p) &&
           SameParameters(window.Control.WorkParameters, p);
  }
};

TEST_F(ValueCommandsTest, SaveWritesTheDefaultsAndNamesTheFileInTheCaption) {
  chosen = PathOf("defaults.VXN");
  window.Command(kCmSaveValues);
  EXPECT_EQ(offered, std::vector<QStringList>{{QStringLiteral("Vexalon data (*.VXN)")}});
  EXPECT_EQ(ReadBytes(chosen), kDefaultFile);
  EXPECT_EQ(Caption(), QStringLiteral("Vexalon - ") + chosen);
  EXPECT_TRUE(errors.empty());
}

// FractalParameters is what is saved, also while WorkParameters differs.
TEST_F(ValueCommandsTest, SaveKeepsEveryOtherLineOfAnExistingFile) {
  chosen = PathOf("mine.vxn");
  WriteBytes(chosen, "; my notes\r\n[Other]\r\nMinX=5\r\n[vexalon_v1.1]\r\nMinX=9\r\nMine=1\r\n");
  window.Control.FractalParameters.MinX = -2.5f;
  window.Command(kCmSaveValues);
  const std::string text = ReadBytes(chosen);
  EXPECT_EQ(text.rfind("; my notes\r\n[Other]\r\nMinX=5\r\n[vexalon_v1.1]\r\nMinX=-2.500000\r\n"
                       "Mine=1\r\nMinY=-1.000000\r\n",
                       0),
            0u)
      << text;
  SceneRecord read{Defaults()};
  ASSERT_TRUE(LoadParameterFile(SystemPath(chosen), read));
  EXPECT_TRUE(SameParameters(read.Fractal, window.Control.FractalParameters));
}

TEST_F(ValueCommandsTest, LoadSetsBothRecordsAndTheCaption) {
  chosen = PathOf("some.VXN");
  WriteBytes(chosen,
             "[Vexalon_v1.1]\r\nminx=12abc\r\nMaxY= 1.5\r\nStep=abc\r\nRotateY=-180\r\n"
             "HorizontalResolution=300\r\n");
  window.Control.FractalParameters.Step = 123;  // a value text without a number keeps it
  window.Image->SetPixel(2, 2, 9);
  window.Command(kCmLoadValues);
  ParameterRecord expected = Defaults();
  expected.MinX = 12.0f;
  expected.MaxY = 1.5f;
  expected.Step = 123;
  expected.RotateY = -180.0f;
  expected.HorizontalResolution = 44;
  EXPECT_TRUE(BothRecordsAre(expected));
  EXPECT_EQ(Caption(), QStringLiteral("Vexalon - ") + chosen);
  EXPECT_EQ(window.Image->IndexAt(2, 2), 9);  // no calculation ran: the picture stays
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_TRUE(errors.empty());

  // A file without the section (empty, random bytes, another program's
  // settings) is refused with a message naming it, and changes nothing.
  const QString loaded = Caption();
  std::string random(3000, '\0');
  for (std::size_t n = 0; n < random.size(); ++n) random[n] = char((n * 7919 + 13) % 251);
  const struct {
    const char* Name;
    std::string Bytes;
  } foreign[] = {
      {"empty.VXN", ""}, {"random.vxn", random}, {"other.VXN", "[Settings]\r\nMinX=3\r\n"}};
  for (const auto& file : foreign) {
    SCOPED_TRACE(file.Name);
    chosen = PathOf(file.Name);
    WriteBytes(chosen, file.Bytes);
    errors.clear();
    window.Command(kCmLoadValues);
    EXPECT_TRUE(BothRecordsAre(expected));
    EXPECT_EQ(Caption(), loaded);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(chosen)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("[Vexalon_v1.1]")));
    EXPECT_FALSE(window.History().CanRedo());
  }
  // A section of the name in other letters is the section.
  chosen = PathOf("small.VXN");
  WriteBytes(chosen, "[vexalon_V1.1]\r\n");
  window.Command(kCmLoadValues);
  EXPECT_TRUE(BothRecordsAre(Defaults()));
  EXPECT_EQ(Caption(), QStringLiteral("Vexalon - ") + chosen);
}

// A file that cannot be read or written is reported with its name and the
// system's reason; the caption and both records stay.
TEST_F(ValueCommandsTest, FailuresAreReportedAndChangeNothing) {
  WriteBytes(PathOf("plain"), "x");
  QDir(dir.path()).mkdir(QStringLiteral("folder.VXN"));
  struct Case {
    int Command;
    const char* Name;
    const char* Reason;
    const char* Outcome;
  };
  const Case cases[] = {
      {2028, "missing.VXN", "No such file or directory", "The parameters stay as they were."},
      {2028, "folder.VXN", "Is a directory", "The parameters stay as they were."},
      {2026, "plain/under.VXN", "Not a directory", "The parameters were not saved."},
      {2026, "folder.VXN", "Is a directory", "The parameters were not saved."},
  };
  ParameterRecord edited = Defaults();
  edited.RotateX = 45.0f;
  window.Control.FractalParameters = edited;
  window.Control.UpdateWorkParameters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    errors.clear();
    chosen = PathOf(c.Name);
    window.Command(c.Command);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(chosen)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.Reason))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QString::fromLatin1(c.Outcome))) << errors[0].toStdString();
    EXPECT_EQ(Caption(), QStringLiteral("Vexalon v1.2b"));
    EXPECT_TRUE(BothRecordsAre(edited));
  }
  EXPECT_FALSE(QFile::exists(PathOf("plain/under.VXN")));
}

TEST_F(ValueCommandsTest, CancelledFileDialogChangesNothing) {
  chosen.clear();
  window.Control.FractalParameters.RotateZ = 10.0f;
  const ParameterRecord before = window.Control.FractalParameters;
  window.Command(kCmLoadValues);
  window.Command(kCmSaveValues);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Caption(), QStringLiteral("Vexalon v1.2b"));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
  EXPECT_FALSE(SameParameters(window.Control.WorkParameters, before));  // not refreshed
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Loaded during a calculation, the file's values start it over: the picture
// at the end is the loaded parameters' one, also when the calculation ended
// while the file dialog was open.
TEST_F(ValueCommandsTest, LoadDuringACalculationStartsItOver) {
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
  window.Control.FractalParameters = Quick();
  window.Control.UpdateWorkParameters();
  ParameterRecord loaded = Quick();
  loaded.RotateY = 30.0f;
  loaded.MaxIterations = 5;
  chosen = PathOf("turned.VXN");
  ASSERT_TRUE(SaveParameterFile(SystemPath(chosen), loaded));
  for (const bool endedMeanwhile : {false, true}) {
    SCOPED_TRACE(endedMeanwhile ? "the run ended while the file dialog was open" : "running");
    window.Control.FractalParameters = Quick();
    window.Control.UpdateWorkParameters();
    window.Command(kCmCalculate);
    window.ChooseFileToOpen = [&](const QStringList&) {
      if (endedMeanwhile) {
        EXPECT_TRUE(WaitUntilIdle(window));
      }
      return chosen;
    };
    window.Command(kCmLoadValues);
    EXPECT_EQ(window.Control.Calculating, 1);
    ASSERT_TRUE(WaitUntilIdle(window));
    EXPECT_TRUE(BothRecordsAre(loaded));
    EXPECT_EQ(Caption(), QStringLiteral("Vexalon - ") + chosen);
    EXPECT_TRUE(Pixels(*window.Image) == HeadlessPixels(loaded, 320, 200));
  }
}

}  // namespace
}  // namespace vexalon
