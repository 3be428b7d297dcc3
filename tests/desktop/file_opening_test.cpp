// SPDX-License-Identifier: GPL-3.0-or-later
// Files opened from outside the menu: named on the command line, or dropped on
// the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/drop_handler.h"
#include "desktop/file_arguments.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

ColorTable Distinct() {
  ColorTable table;
  for (int n = 0; n < 256; ++n) table[n] = {uint8_t(n), uint8_t(255 - n), uint8_t(n * 5)};
  return table;
}

ParameterRecord Turned() {
  ParameterRecord p;
  SetDefaultParameters(p);
  MakeQuick(p);
  p.RotateY = 30.0f;
  p.MaxIterations = 5;
  return p;
}

class FileOpeningTest : public ::testing::Test {
 protected:
  FileOpeningTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.show();
    EXPECT_TRUE(SaveParameterFile(SystemPath(PathOf("turned.VXN")), Turned()));
    EXPECT_TRUE(SaveParameterFile(SystemPath(PathOf("other.vxn")), Turned()));
    EXPECT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.MAP")), Distinct()));
    EXPECT_TRUE(SavePaletteFile(SystemPath(PathOf("jasc.pal")), Distinct()));
    QFile(PathOf("notes.txt")).open(QIODevice::WriteOnly);
    SetDefaultParameters(defaults);
    gradient = window.Image->Table();
    window.Image->SetPixel(3, 3, 9);
  }

  QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Drops the files as a file manager does and lets the window handle them.
  // Returns whether the window took the drag.
  bool Drop(const std::vector<QUrl>& urls) {
    QMimeData data;
    data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
    QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(20, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    for (int n = 0; n < 3; ++n) QApplication::processEvents();
    return enter.isAccepted() && drop.isAccepted();
  }
  bool DropFiles(std::vector<const char*> names) {
    std::vector<QUrl> urls;
    for (const char* name : names) urls.push_back(QUrl::fromLocalFile(PathOf(name)));
    return Drop(urls);
  }

  // A quick picture of the default parameters, calculating.
  void StartAQuickCalculation() {
    window.Command(FixedImageSizeCommand(320, 200));
    ParameterRecord quick = defaults;
    MakeQuick(quick);
    window.Control.FractalParameters = quick;
    window.Control.UpdateWorkParameters();
    window.Command(kCmCalculate);
    ASSERT_EQ(window.Control.Calculating, 1);
  }

  bool NothingChanged() const {
    return SameParameters(window.Control.FractalParameters, defaults) &&
           SameParameters(window.Control.WorkParameters, defaults) &&
           window.Image->Table() == gradient && window.Image->IndexAt(3, 3) == 9 &&
           window.windowTitle() == QStringLiteral("Vexalon v1.2b");
  }
  bool LoadedTurned() const {
    return SameParameters(window.Control.FractalParameters, Turned()) &&
           SameParameters(window.Control.WorkParameters, Turned());
  }

  QTemporaryDir dir;
  VexalonWindow window;
  std::vector<QString> errors;
  ParameterRecord defaults;
  ColorTable gradient;
};

// A relative name is taken from the working directory and shown in the
// caption made absolute; nothing is calculated.
TEST_F(FileOpeningTest, CommandLineFilesAreLoadedAsTheMenuLoadsThem) {
  const QString working = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  DesktopArguments arguments;
  arguments.ParamsPath = "turned.VXN";
  arguments.PalettePath = "./jasc.pal";
  OpenStartFiles(window, arguments);
  QDir::setCurrent(working);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(LoadedTurned());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon - ") + PathOf("turned.VXN"));
  EXPECT_TRUE(window.Image->Table() == Distinct());
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_EQ(window.Image->IndexAt(3, 3), 9);
}

// A file that cannot be read gets the menu command's message, and the
// program goes on with the defaults.
TEST_F(FileOpeningTest, UnreadableCommandLineFilesLeaveTheDefaults) {
  QDir(dir.path()).mkdir(QStringLiteral("folder.map"));
  DesktopArguments arguments;
  arguments.ParamsPath = SystemPath(PathOf("missing.VXN"));
  arguments.PalettePath = SystemPath(PathOf("folder.map"));
  OpenStartFiles(window, arguments);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].contains(PathOf("missing.VXN")));
  EXPECT_TRUE(errors[0].contains(QStringLiteral("No such file or directory")));
  EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nThe parameters stay as they were.")));
  EXPECT_TRUE(errors[1].contains(PathOf("folder.map")));
  EXPECT_TRUE(errors[1].endsWith(QStringLiteral("\nThe colours stay as they were.")));
  EXPECT_TRUE(NothingChanged());
}

TEST_F(FileOpeningTest, DroppedFilesAreLoadedAsTheMenuLoadsThem) {
  EXPECT_TRUE(DropFiles({"colours.MAP"}));
  EXPECT_TRUE(window.Image->Table() == Distinct());
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, defaults));

  window.Image->SetTable(gradient);
  EXPECT_TRUE(DropFiles({"jasc.pal", "turned.VXN"}));
  EXPECT_TRUE(window.Image->Table() == Distinct());
  EXPECT_TRUE(LoadedTurned());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon - ") + PathOf("turned.VXN"));
  EXPECT_EQ(window.Image->IndexAt(3, 3), 9);  // nothing calculated
  EXPECT_TRUE(errors.empty());
}

// Any file that is neither kind, more than one of a kind, or an item that is
// not a local file refuses the whole drop with one message.
TEST_F(FileOpeningTest, RefusedDropChangesNothing) {
  const struct {
    std::vector<QUrl> Urls;
    const char* Says;
  } cases[] = {
      {{QUrl::fromLocalFile(PathOf("notes.txt"))}, "notes.txt\" is neither"},
      {{QUrl::fromLocalFile(PathOf("turned.VXN")), QUrl::fromLocalFile(PathOf("notes.txt"))},
       "notes.txt\" is neither"},
      {{QUrl::fromLocalFile(PathOf("turned.VXN")), QUrl::fromLocalFile(PathOf("other.vxn"))},
       "Only one parameter file"},
      {{QUrl::fromLocalFile(PathOf("colours.MAP")), QUrl::fromLocalFile(PathOf("jasc.pal"))},
       "Only one palette file"},
      {{QUrl(QStringLiteral("https://example.org/picture.vxn"))}, "Only files on this computer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    errors.clear();
    EXPECT_TRUE(Drop(c.Urls));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.Says))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nNothing was loaded.")));
    EXPECT_TRUE(NothingChanged());
  }
  // A drag that brings no files is not taken at all.
  QMimeData text;
  text.setText(QStringLiteral("turned.VXN"));
  QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(FileOpeningTest, DroppedFileThatCannotBeReadGetsTheMenuMessage) {
  EXPECT_TRUE(DropFiles({"missing.vxn"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(PathOf("missing.vxn")));
  EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\nThe parameters stay as they were.")));
  EXPECT_TRUE(NothingChanged());
}

// Dropped during a calculation, a parameter file starts it over: the picture at the end is
// the dropped file's, drawn whole (the quick picture running at the drop was not turned).
TEST_F(FileOpeningTest, DropDuringACalculationStartsItOver) {
  StartAQuickCalculation();
  EXPECT_TRUE(DropFiles({"turned.VXN"}));
  EXPECT_TRUE(LoadedTurned());
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(Pixels(*window.Image) == HeadlessPixels(Turned(), 320, 200));
}

// The files are opened after the drop has ended; a run that ends in between (its end
// handled first) still starts over with the dropped file, as Load Values does when the run
// ends while its dialog is open.
TEST_F(FileOpeningTest, DropDuringACalculationThatEndsBeforeTheFileIsOpenedStartsItOver) {
  StartAQuickCalculation();
  // The quick run ends within this pause on any machine that is not overloaded, and its end
  // waits for the window before the drop's opening; on one that is, the drop comes during
  // the run, as above, and the outcome is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(DropFiles({"turned.VXN"}));
  EXPECT_TRUE(LoadedTurned());
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(Pixels(*window.Image) == HeadlessPixels(Turned(), 320, 200));
}

TEST(SortDroppedFilesTest, EndingsInAnyLetterCase) {
  const DroppedFiles files =
      SortDroppedFiles({QStringLiteral("/a/B.vXn"), QStringLiteral("/c.Map")});
  EXPECT_EQ(files.ValuesPath, QStringLiteral("/a/B.vXn"));
  EXPECT_EQ(files.PalettePath, QStringLiteral("/c.Map"));
  EXPECT_TRUE(files.Refusal.isEmpty());
}

}  // namespace
}  // namespace vexalon
