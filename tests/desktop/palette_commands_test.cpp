// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/help_window.h"
#include "desktop/main_window.h"
#include "dialogs/color_editor_dialog.h"
#include "engine/calculation_control.h"
#include "image/color_settings.h"
#include "image/palette_file.h"
#include "jobs/headless_host.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"
#include "tests/desktop/file_commands_fixture.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));  // an unterminated tail
  return lines;
}

// A table unlike any gradient: every entry different.
ColorTable Distinct() {
  ColorTable table;
  for (int n = 0; n < 256; ++n) table[n] = {uint8_t(n), uint8_t(255 - n), uint8_t(n * 7)};
  return table;
}

class PaletteCommandsTest : public FileCommandsTest {
 protected:
  // Makes RunDialog set these fields of the colour editor and press OK.
  void EditAndPressOk(std::vector<std::pair<int, const char*>> fields) {
    window.RunDialog = [fields](QDialog& dialog) {
      auto& editor = dynamic_cast<EditPaletteDialog&>(dialog);
      for (const auto& [slot, text] : fields)
        editor.SlotEdit(slot).setText(QString::fromLatin1(text));
      editor.CmOk();
      return editor.result();
    };
  }
};

TEST_F(PaletteCommandsTest, EditorOkRecoloursWithoutTouchingThePixels) {
  window.Image->SetPixel(3, 4, 64);
  EditAndPressOk({{9, "0"}, {13, "300"}});
  window.Command(kCmEditPalette);
  EXPECT_STREQ(ColorSettings.Slot[9], "0");
  EXPECT_STREQ(ColorSettings.Slot[13], "300");
  EXPECT_EQ(window.Image->Table(), GradientTable(ColorSettings));
  EXPECT_EQ(window.Image->Entry(0), (Rgb{0, 255, 255}));
  EXPECT_EQ(window.Image->Entry(255), (Rgb{25, 44, 25}));
  EXPECT_EQ(window.Image->IndexAt(3, 4), 64);
  EXPECT_EQ(window.Image->IndexAt(0, 0), 255);
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PaletteCommandsTest, EditorCancelKeepsALoadedTableAndOkBringsTheGradientBack) {
  window.Image->SetTable(Distinct());
  const ColorSettingsRecord before = ColorSettings;
  window.RunDialog = [](QDialog& dialog) {
    dynamic_cast<EditPaletteDialog&>(dialog).SlotEdit(0).setText(QStringLiteral("1"));
    dialog.reject();
    return dialog.result();
  };
  window.Command(kCmEditPalette);
  EXPECT_EQ(window.Image->Table(), Distinct());
  EXPECT_EQ(std::memcmp(&ColorSettings, &before, sizeof before), 0);

  EditAndPressOk({});  // OK without a change
  window.Command(kCmEditPalette);
  EXPECT_EQ(window.Image->Table(), GradientTable(ColorSettings));
}

TEST_F(PaletteCommandsTest, EditorShowsTheCurrentSettingsAndItsHelpPage) {
  std::strcpy(ColorSettings.Slot[5], "7");
  QString shown;
  window.RunDialog = [&](QDialog& dialog) {
    auto& editor = dynamic_cast<EditPaletteDialog&>(dialog);
    shown = editor.SlotEdit(5).text();
    editor.CmHelp();
    return int(QDialog::Rejected);
  };
  window.Command(kCmEditPalette);
  EXPECT_EQ(shown, QStringLiteral("7"));
  ASSERT_NE(ExistingHelpWindow(), nullptr);
  EXPECT_EQ(ExistingHelpWindow()->Browser().source(), HelpPageForContext(kColorEditorHelpContext));
  ExistingHelpWindow()->close();
}

// Opened during a calculation, the editor neither clears nor restarts it: the run goes on,
// drawing its indices, which show in the new colours.
TEST_F(PaletteCommandsTest, EditorDuringACalculationLetsItGoOn) {
  window.Command(FixedImageSizeCommand(320, 200));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  const auto drawnCount = [](const std::vector<uint8_t>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](uint8_t n) { return n != 255; });
  };
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return drawnCount(Pixels(*window.Image)) > 0; }));
  const std::vector<uint8_t> before = Pixels(*window.Image);
  EditAndPressOk({{12, "200"}});
  window.Command(kCmEditPalette);
  EXPECT_EQ(window.Control.Calculating, 1);
  const std::vector<uint8_t> after = Pixels(*window.Image);
  for (std::size_t n = 0; n < before.size(); ++n) {
    if (before[n] != 255) {
      ASSERT_EQ(after[n], before[n]) << n;  // not cleared, not drawn again
    }
  }
  EXPECT_EQ(window.Image->Table(), GradientTable(ColorSettings));
  EXPECT_EQ(window.Image->Entry(255).Red, 200);
  EXPECT_TRUE(WaitDuringTheRun(
      window, [&] { return drawnCount(Pixels(*window.Image)) > drawnCount(after); }));
  window.Command(kCmCalculate);
  EXPECT_TRUE(errors.empty());
}

// A table in which every index has the background's colour: the edge trace reads the whole
// picture back as background.
ColorTable AllBackground() {
  ColorTable table;
  table.fill(Rgb{90, 90, 90});
  return table;
}

// The edge trace decides by the colours on the screen: colours loaded during the run reach
// its read-back from its next poll on, so that the rectangles it decides after them (the
// object in the middle among them) are filled as background.
TEST_F(PaletteCommandsTest, ColoursLoadedDuringAnEdgeTraceReachItsDecisions) {
  window.Command(FixedImageSizeCommand(320, 200));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Control.EdgeTrace = 1;
  window.Control.MinSubdivision = 2;
  ASSERT_NE(HeadlessColumn(window.Control.FractalParameters, 320, 200, 160)[100], 0);
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("grey.map")), AllBackground()));
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return window.Image->IndexAt(0, 0) != 255; }));
  window.LoadPaletteFrom(PathOf("grey.map"));
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(window.Image->IndexAt(160, 100), 0);
  EXPECT_TRUE(window.Status().Text().contains(QStringLiteral("320 x 200 in")));
  EXPECT_TRUE(errors.empty());
}

// Each run starts in the colours in force: a table loaded earlier, and replaced by the
// gradient of a new image since, plays no part in it.
TEST_F(PaletteCommandsTest, EachRunReadsBackInTheColoursInForceAtItsStart) {
  MakeQuick(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Control.EdgeTrace = 1;
  window.Control.MinSubdivision = 3;
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("grey.map")), AllBackground()));
  window.LoadPaletteFrom(PathOf("grey.map"));
  window.Command(FixedImageSizeCommand(320, 200));  // a new image in the gradient
  Calculate(window);
  EXPECT_TRUE(Pixels(*window.Image) ==
              HeadlessPixels(window.Control.FractalParameters, 320, 200, 1, 3));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PaletteCommandsTest, SaveWritesTheTableInTheLayoutOfTheName) {
  const QStringList filters = {QStringLiteral("Fractint Palette (*.MAP)"),
                               QStringLiteral("PaintShop Palette (*.PAL)")};
  struct Case {
    const char* Name;
    std::vector<std::string> Header;
  };
  const Case cases[] = {
      {"default.MAP", {}},
      {"default.PAL", {"JASC-PAL", "0100", "256"}},
      {"small.pal", {"JASC-PAL", "0100", "256"}},
      {"other.PA", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    chosen = PathOf(c.Name);
    offered.clear();
    window.Command(kCmSavePalette);
    EXPECT_EQ(offered, std::vector<QStringList>{filters});
    const std::string text = ReadBytes(chosen);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), c.Header.size() + 256);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.Header.size()), c.Header);
    const std::size_t first = c.Header.size();
    EXPECT_EQ(lines[first], "255 255 255");
    EXPECT_EQ(lines[first + 1], "50 80 70");
    EXPECT_EQ(lines[first + 2], "50 80 70");
    EXPECT_EQ(lines[first + 254], "197 188 252");
    EXPECT_EQ(lines[first + 255], "25 25 25");
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon v1.2b"));  // a palette names no caption
}

TEST_F(PaletteCommandsTest, SavedTableLoadsBackIdentically) {
  for (const char* name : {"round.MAP", "round.PAL"}) {
    SCOPED_TRACE(name);
    chosen = PathOf(name);
    window.Image->SetTable(Distinct());
    window.Command(kCmSavePalette);
    BuildGradient(*window.Image, ColorSettings);
    window.Command(kCmLoadPalette);
    EXPECT_EQ(window.Image->Table(), Distinct());
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PaletteCommandsTest, LoadTakesTheLinesAFileHolds) {
  const ColorSettingsRecord settings = ColorSettings;
  // Fractint: ten lines change entries 0 to 9; an empty fifth line keeps entry 4.
  std::string map;
  for (int n = 0; n < 10; ++n) map += n == 4 ? "\r\n" : std::to_string(n) + " 1 2\r\n";
  WriteBytes(PathOf("ten.map"), map);
  // JASC under a name in small letters: 16 entries after the header.
  std::string pal = "JASC-PAL\r\n0100\r\n16\r\n";
  for (int n = 0; n < 16; ++n) pal += "9 9 " + std::to_string(n) + "\r\n";
  WriteBytes(PathOf("sixteen.pal"), pal);

  const ColorTable gradient = window.Image->Table();
  chosen = PathOf("ten.map");
  window.Command(kCmLoadPalette);
  ColorTable expected = gradient;
  for (int n = 0; n < 10; ++n)
    if (n != 4) expected[n] = {uint8_t(n), 1, 2};
  EXPECT_EQ(window.Image->Table(), expected);

  chosen = PathOf("sixteen.pal");
  window.Command(kCmLoadPalette);
  for (int n = 0; n < 16; ++n) expected[n] = {9, 9, uint8_t(n)};
  EXPECT_EQ(window.Image->Table(), expected);
  EXPECT_EQ(std::memcmp(&ColorSettings, &settings, sizeof settings), 0);
  EXPECT_TRUE(errors.empty());
}

// A file that cannot be read or written is reported with its name and the
// system's reason, and nothing changes.
TEST_F(PaletteCommandsTest, FailuresAreReportedAndChangeNothing) {
  WriteBytes(PathOf("plain"), "x");
  QDir(dir.path()).mkdir(QStringLiteral("folder.map"));
  struct Case {
    int Command;
    const char* Name;
    const char* Reason;
    const char* Outcome;
  };
  const Case cases[] = {
      {2002, "missing.map", "No such file or directory", "The colours stay as they were."},
      {2002, "folder.map", "Is a directory", "The colours stay as they were."},
      {2004, "plain/under.map", "Not a directory", "The palette was not saved."},
      {2004, "folder.map", "Is a directory", "The palette was not saved."},
  };
  window.Image->SetTable(Distinct());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    errors.clear();
    chosen = PathOf(c.Name);
    window.Command(c.Command);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(chosen)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.Reason))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QString::fromLatin1(c.Outcome))) << errors[0].toStdString();
    EXPECT_EQ(window.Image->Table(), Distinct());
  }
  EXPECT_FALSE(QFile::exists(PathOf("plain/under.map")));
}

TEST_F(PaletteCommandsTest, CancelledFileDialogReadsAndWritesNothing) {
  chosen.clear();
  window.Image->SetTable(Distinct());
  window.Command(kCmLoadPalette);
  window.Command(kCmSavePalette);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(window.Image->Table(), Distinct());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace vexalon
