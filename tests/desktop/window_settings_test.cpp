// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between runs: kept by one window and found by the next, and a settings
// file that cannot be read, or holds values out of order, giving the defaults with a note.

#include "desktop/window_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/animation_dialog.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"
#include "tests/desktop/file_bytes.h"
#include "tests/permission_bits.h"

namespace vexalon {
namespace {

class WindowSettingsTest : public ::testing::Test {
 protected:
  std::unique_ptr<WindowSettings> Open() {
    return std::make_unique<WindowSettings>(path,
                                            [this](const QString& text) { notes.push_back(text); });
  }

  // The window's first state: none of the kept settings in force.
  static void ExpectDefaults(VexalonWindow& window) {
    EXPECT_EQ(window.Smoothing, 1);
    EXPECT_FALSE(window.Smooth);
    EXPECT_EQ(window.DisplayScale(), 100);
    EXPECT_TRUE(window.Recent().Paths().isEmpty());
    EXPECT_TRUE(window.Settings().Geometry.isEmpty());
    EXPECT_EQ(window.Settings().Animation.Frames, 60);
    EXPECT_TRUE(window.Settings().Animation.Output.isEmpty());
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("config/vexalon/vexalon.ini"));
  std::vector<QString> notes;
};

TEST_F(WindowSettingsTest, TheNextStartFindsWhatTheLastOneLeft) {
  const QString values = dir.filePath(QStringLiteral("turned.VXN"));
  SceneRecord turned = DefaultScene();
  turned.Fractal.RotateY = 30;
  ASSERT_TRUE(SaveParameterFile(values.toStdString(), turned));
  QByteArray geometry;
  {
    VexalonWindow first;
    first.UseSettings(Open());
    ExpectDefaults(first);
    first.resize(600, 420);
    first.show();
    QApplication::processEvents();
    geometry = first.saveGeometry();
    first.Command(SmoothingCommand(3));
    first.Command(DisplayScaleCommand(200));
    first.LoadValuesFrom(values);
    first.Settings().SetFolder(QStringLiteral("VXN"), dir.path());
    first.Command(kCmAnimation);
    AnimationDialog& dialog = *first.Animation();
    dialog.findChild<QSpinBox*>()->setValue(12);
    dialog.findChild<QCheckBox*>()->setChecked(true);
    dialog.findChild<QComboBox*>()->setCurrentText(QStringLiteral("3 x 3"));
    dialog.findChild<QLineEdit*>()->setText(QStringLiteral("~/anim/f_%03d.png"));
    const QList<QSpinBox*> spins = dialog.findChildren<QSpinBox*>();  // frames, rate, quality
    ASSERT_EQ(spins.size(), 3);
    spins[1]->setValue(30);
    spins[2]->setValue(60);
    first.close();
  }
  ASSERT_TRUE(QFile::exists(path));

  VexalonWindow second;
  second.UseSettings(Open());
  EXPECT_TRUE(notes.empty()) << notes.front().toStdString();
  // The settings of the window come back; the picture's values and size start afresh.
  EXPECT_EQ(second.Smoothing, 3);
  ASSERT_TRUE(second.Smooth);
  EXPECT_EQ(second.DisplayScale(), 200);
  EXPECT_DOUBLE_EQ(second.ShownScale(), 2.0);
  EXPECT_EQ(second.Image->Width(), 640);
  EXPECT_EQ(second.Image->Height(), 480);
  EXPECT_TRUE(SameParameters(second.Control.FractalParameters, kDefaultParameters));
  EXPECT_EQ(second.Recent().Paths(), QStringList({values}));
  EXPECT_EQ(second.Settings().Folder(QStringLiteral("VXN")), dir.path());
  EXPECT_EQ(second.Settings().Geometry, geometry);
  EXPECT_TRUE(second.RestoreGeometry());
  second.Command(kCmAnimation);
  AnimationDialog& dialog = *second.Animation();
  EXPECT_EQ(dialog.findChild<QSpinBox*>()->value(), 12);
  EXPECT_TRUE(dialog.findChild<QCheckBox*>()->isChecked());
  EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), QStringLiteral("3 x 3"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>()->text(), QStringLiteral("~/anim/f_%03d.png"));
  EXPECT_EQ(dialog.findChildren<QSpinBox*>()[1]->value(), 30);
  EXPECT_EQ(dialog.findChildren<QSpinBox*>()[2]->value(), 60);
}

// A file that is no settings file, or that cannot be read, gives the defaults and a note, and
// stays as it was after the window has closed.
TEST_F(WindowSettingsTest, AFileThatCannotBeReadGivesTheDefaultsAndIsLeftAlone) {
  const struct {
    const char* Name;
    std::function<void()> Make;
    const char* Reason;
  } cases[] = {
      {"garbage",
       [this] {
         std::string bytes = "[Window\nSmoothing=3\n\x01\xfe\xff[[=\n";
         for (int n = 0; n < 500; ++n) bytes += char((n * 37 + 11) % 256);
         WriteBytes(path, bytes);
       },
       "it is not a settings file"},
      {"a folder in its place", [this] { QDir().mkpath(path); }, "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(QFileInfo(path).absolutePath());
    c.Make();
    const std::string before = ReadBytes(path);
    notes.clear();
    {
      VexalonWindow window;
      window.UseSettings(Open());
      ExpectDefaults(window);
      window.Command(SmoothingCommand(2));
      window.close();
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].contains(QDir::toNativeSeparators(path))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QString::fromUtf8(c.Reason))) << notes[0].toStdString();
    EXPECT_EQ(ReadBytes(path), before);
    VexalonWindow next;
    next.UseSettings(Open());
    EXPECT_EQ(next.Smoothing, 1);  // what the first one chose was not written
  }
}

TEST_F(WindowSettingsTest, AnUnreadableFileGivesTheDefaultsWithTheSystemsReason) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteBytes(path, "[Window]\nSmoothing=3\n");
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
  VexalonWindow window;
  {
    const PermissionBitsApply bits;  // also when the tests run as root
    if (!bits.Active()) GTEST_SKIP() << "cannot lower this thread's capabilities";
    window.UseSettings(Open());
  }
  ExpectDefaults(window);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].contains(QStringLiteral("Permission denied"))) << notes[0].toStdString();
}

// Each value out of order is named and takes its default; the others are kept.
TEST_F(WindowSettingsTest, AValueOutOfOrderTakesItsDefault) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteBytes(path,
             "[Window]\nSmoothing=banana\nDisplayScale=150\n"
             "[Animation]\nFrames=-4\nSmoothCurve=1\nSamples=1\nOutput=f_%d.png\n"
             "FrameRate=0\nQuality=101\n"
             "[RecentFiles]\nFiles=/a.vxn, /a.vxn, , /b.vxn\n");
  WindowSettings settings(path, [this](const QString& text) { notes.push_back(text); });
  EXPECT_EQ(settings.Smoothing, 1);
  EXPECT_EQ(settings.DisplayScale, 100);
  EXPECT_EQ(settings.Animation.Frames, 60);
  EXPECT_TRUE(settings.Animation.SmoothCurve);
  EXPECT_EQ(settings.Animation.Samples, 0);
  EXPECT_EQ(settings.Animation.Output, QStringLiteral("f_%d.png"));
  EXPECT_EQ(settings.Animation.FrameRate, 25);
  EXPECT_EQ(settings.Animation.Quality, 75);
  EXPECT_EQ(settings.RecentPaths, QStringList({"/a.vxn", "/b.vxn"}));
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_TRUE(notes[0].contains(QStringLiteral("Window/Smoothing the value \"banana\"")))
      << notes[0].toStdString();
  EXPECT_TRUE(notes[1].contains(QStringLiteral("Window/DisplayScale the value \"150\"")))
      << notes[1].toStdString();
  EXPECT_TRUE(notes[2].contains(QStringLiteral("Animation/Frames"))) << notes[2].toStdString();
  EXPECT_TRUE(notes[3].contains(QStringLiteral("Animation/Samples"))) << notes[3].toStdString();
  EXPECT_TRUE(notes[4].contains(QStringLiteral("Animation/FrameRate the value \"0\"")))
      << notes[4].toStdString();
  EXPECT_TRUE(notes[5].contains(QStringLiteral("Animation/Quality the value \"101\"")))
      << notes[5].toStdString();

  // A kept window place that Qt cannot use: maximised, with a note.
  notes.clear();
  WriteBytes(path, "[Window]\nGeometry=@ByteArray(not a place)\n");
  VexalonWindow window;
  window.UseSettings(Open());
  EXPECT_FALSE(window.RestoreGeometry());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].contains(QStringLiteral("maximised"))) << notes[0].toStdString();
}

// Without a file (the tests' window, and before the program reads its own) nothing is written.
TEST_F(WindowSettingsTest, SettingsInMemoryWriteNothing) {
  {
    VexalonWindow window;
    window.Command(SmoothingCommand(2));
    window.close();
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_TRUE(WindowSettings::DefaultPath().endsWith(QStringLiteral("/vexalon/vexalon.ini")));
}

}  // namespace
}  // namespace vexalon
