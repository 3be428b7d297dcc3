// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

// A table unlike any gradient: every entry different.
ColorTable Distinct() {
  ColorTable table;
  for (int n = 0; n < 256; ++n) table[n] = {uint8_t(n * 3), uint8_t(255 - n), uint8_t(n * 7)};
  return table;
}

// Makes every file written by this process larger than `bytes` fail with EFBIG,
// for as long as it lives; the superuser is bound by it too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

class SavePictureTest : public ::testing::Test {
 protected:
  SavePictureTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.ChoosePictureFile = [this](const QStringList& filters) {
      offered.push_back(filters);
      return chosen;
    };
    window.show();
  }

  QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Calculates a quick picture of 320 x 200 in the colours of a palette file,
  // all loaded as the menu commands load them.
  void CalculatePicture() {
    window.Command(FixedImageSizeCommand(320, 200));
    ParameterRecord p;
    SetDefaultParameters(p);
    MakeQuick(p);
    p.RotateY = 30.0f;
    ASSERT_TRUE(SaveParameterFile(SystemPath(PathOf("quick.VXN")), p));
    ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.map")), Distinct()));
    window.LoadValuesFrom(PathOf("quick.VXN"));
    window.LoadPaletteFrom(PathOf("colours.map"));
    Calculate(window);
    ASSERT_TRUE(errors.empty());
  }

  // What vexalon-render writes for the same picture into a file named `name`.
  std::string RenderedBy(const char* name) const {
    const QString out = PathOf(name);
    QProcess render;
    render.start(QStringLiteral(VEXALON_RENDER),
                 {QStringLiteral("--params"), PathOf("quick.VXN"), QStringLiteral("--palette"),
                  PathOf("colours.map"), QStringLiteral("--size"), QStringLiteral("320x200"),
                  QStringLiteral("-o"), out});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
      ADD_FAILURE() << "vexalon-render failed: " << render.readAllStandardError().toStdString();
      return {};
    }
    return ReadBytes(out);
  }

  QTemporaryDir dir;
  VexalonWindow window;
  std::vector<QString> errors;
  std::vector<QStringList> offered;
  ChosenFile chosen;
};

TEST_F(SavePictureTest, MenuItemFollowsSaveValues) {
  QMenu* system = window.menuBar()->actions().value(0)->menu();
  ASSERT_NE(system, nullptr);
  QStringList texts;
  for (QAction* action : system->actions()) texts << action->text();
  EXPECT_EQ(texts, QStringList({"E&dit Palette", "L&oad Palette", "S&ave Palette", "",
                                "&Init Values", "&Load Values", "&Save Values", "Save &Picture...",
                                "", "E&xit\tAlt+F4", "", "Recent &Files", "&Examples"}));
  EXPECT_EQ(system->actions().value(7)->data().toInt(), 2300);
}

// The file is what vexalon-render writes for the same picture: the name's
// ending .png or .bmp chooses the format, else the filter in force does. The
// PNG also reads back, through Qt's own decoder, as the image's indices and
// colour table.
TEST_F(SavePictureTest, FileIsWhatVexalonRenderWrites) {
  CalculatePicture();
  const std::string png = RenderedBy("reference.png");
  const std::string bmp = RenderedBy("reference.bmp");
  ASSERT_EQ(bmp.rfind("BM", 0), 0u);
  const struct {
    const char* Name;
    int Filter;
    bool Bitmap;
  } cases[] = {
      {"picture.png", 0, false}, {"picture.bmp", 1, true},    {"upper.BMP", 0, true},
      {"upper.PNG", 1, false},   {"other.pic", 1, true},      {"other.pic2", 0, false},
      {"noending", 0, false},    {"twice.bmp.png", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    chosen = {PathOf(c.Name), c.Filter};
    window.Command(kCmSavePicture);
    EXPECT_TRUE(ReadBytes(chosen.Path) == (c.Bitmap ? bmp : png));
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(offered.back(), QStringList({QStringLiteral("PNG picture (*.png)"),
                                         QStringLiteral("Windows bitmap (*.bmp)")}));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon - ") + PathOf("quick.VXN"));

  QImage decoded;
  ASSERT_TRUE(decoded.load(PathOf("picture.png"), "PNG"));
  ASSERT_EQ(decoded.format(), QImage::Format_Indexed8);
  ASSERT_EQ(decoded.size(), QSize(320, 200));
  const ColorTable table = Distinct();
  ASSERT_EQ(decoded.colorCount(), 256);
  for (int n = 0; n < 256; ++n) {
    ASSERT_EQ(decoded.color(n), qRgb(table[n].Red, table[n].Green, table[n].Blue)) << n;
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(decoded.pixelIndex(x, y), window.Image->IndexAt(x, y));
  }
}

// A save that fails is reported with the file's name and the system's reason,
// and an existing file keeps its contents.
TEST_F(SavePictureTest, FailureIsReportedAndKeepsTheOldFile) {
  WriteBytes(PathOf("plain"), "x");
  QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
  WriteBytes(PathOf("old.bmp"), "old");
  const struct {
    const char* Name;
    const char* Reason;
    bool Limited;  // the picture is larger than any file may be
  } cases[] = {
      {"folder.png", "Is a directory", false},
      {"plain/under.png", "Not a directory", false},
      {"old.bmp", "File too large", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    errors.clear();
    chosen = {PathOf(c.Name), 0};
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.Limited) limit = std::make_unique<FileSizeLimit>(1000);
      window.Command(kCmSavePicture);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(chosen.Path)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.Reason))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("The picture was not saved.")));
  }
  EXPECT_EQ(ReadBytes(PathOf("old.bmp")), "old");
  EXPECT_FALSE(QFile::exists(PathOf("plain/under.png")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' '), "old.bmp plain");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vexalon v1.2b"));
}

TEST_F(SavePictureTest, CancelWritesNothing) {
  chosen = {};
  window.Command(kCmSavePicture);
  EXPECT_EQ(offered.size(), 1u);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace vexalon
