// SPDX-License-Identifier: GPL-3.0-or-later
// The keyframes of the window and the Animation dialog: the menu items, the list and its
// buttons, the preview, the render in the background against vexalon-render's frames, the
// checks before a render, cancelling, and the keys saved and opened again.

#include "desktop/animation_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/dialog_finders.h"
#include "tests/desktop/picture_helpers.h"
#include "view/view_navigation.h"

namespace vexalon {
namespace {

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AnimationDialogTest : public ::testing::Test {
 protected:
  AnimationDialogTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.resize(500, 400);
    window.show();
    window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
    MakeQuick(window.Control.FractalParameters);
    window.Control.UpdateWorkParameters();
    QApplication::processEvents();
  }

  // Two keys a zoom apart, added through the menu's command.
  void AddTwoKeys() {
    window.Command(kCmAddKeyframe);
    const auto zoomed = ZoomToRectangle(window.Control.FractalParameters, 320, 200,
                                        PictureRectangle{80, 240, 50, 150});
    ASSERT_TRUE(zoomed);
    window.Control.FractalParameters = *zoomed;
    window.Control.FractalParameters.RotateY = 25;
    window.Control.UpdateWorkParameters();
    window.Command(kCmAddKeyframe);
  }

  AnimationDialog& Open() {
    window.Command(kCmAnimation);
    AnimationDialog* dialog = window.Animation();
    EXPECT_NE(dialog, nullptr);
    dialog->ShowError = [this](const QString& text) { dialogErrors.push_back(text); };
    dialog->AskYesNo = [this](const QString& text) {
      questions.push_back(text);
      return true;
    };
    dialog->ChooseFolder = [this](const QString&) { return folderAnswer; };
    return *dialog;
  }

  // Renders 200 frames of 800 x 600 (frames that take a while) into `output` and cancels once
  // two are done.
  void RenderAndCancel(AnimationDialog& dialog, const QString& output) {
    window.Command(FixedImageSizeCommand(800, 600));
    Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(200);
    Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(output);
    Button(dialog, QStringLiteral("&Render"))->click();
    ASSERT_TRUE(dialog.Rendering());
    QProgressBar* progress = dialog.findChild<QProgressBar*>();
    ASSERT_TRUE(Until([&] { return progress->value() >= progress->maximum() * 2 / 200; }));
    Button(dialog, QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(Until([&] { return !dialog.Rendering(); }));
  }

  // Saves the window's keys as files and runs vexalon-render on them.
  QStringList RenderWithTool(const QString& folder, int frames, bool smooth, int supersample = 0) {
    QStringList arguments{QStringLiteral("--animate")};
    for (std::size_t n = 0; n < window.Keyframes().size(); ++n) {
      const QString key = folder + QStringLiteral("/k%1.vxn").arg(n);
      EXPECT_TRUE(SaveParameterFile(key.toStdString(), window.Keyframes()[n]));
      arguments << key;
    }
    arguments << QStringLiteral("--frames") << QString::number(frames) << QStringLiteral("--size")
              << QStringLiteral("320x200") << QStringLiteral("-o") << folder + "/f_%02d.png";
    if (smooth) arguments << QStringLiteral("--smooth");
    if (supersample > 0)
      arguments << QStringLiteral("--supersample") << QString::number(supersample);
    EXPECT_EQ(QProcess::execute(QStringLiteral(VEXALON_RENDER), arguments), 0);
    return QDir(folder).entryList({QStringLiteral("f_*.png")}, QDir::Files, QDir::Name);
  }

  VexalonWindow window;
  QTemporaryDir temp;
  std::vector<QString> errors, dialogErrors, questions;
  QString folderAnswer;
};

TEST_F(AnimationDialogTest, TheMenuAddsKeyframesThatAreNoParameterChange) {
  QMenu* vexalon = nullptr;
  for (QAction* top : window.menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Vexalon")) vexalon = top->menu();
  }
  ASSERT_NE(vexalon, nullptr);
  QStringList texts;
  for (QAction* action : vexalon->actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  // The items after the classic ones; more additions may follow them.
  const QStringList tail = texts.mid(texts.indexOf(QStringLiteral("&Calculate Fractal")) + 1, 3);
  EXPECT_EQ(tail, QStringList({"-", "Add &Keyframe\tCtrl+K", "&Animation..."}))
      << texts.join("|").toStdString();
  QAction* add = nullptr;
  for (QAction* action : vexalon->actions()) {
    if (action->data().toInt() == kCmAddKeyframe) add = action;
  }
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));

  const ParameterRecord before = window.Control.FractalParameters;
  add->trigger();
  add->trigger();
  ASSERT_EQ(window.Keyframes().size(), 2u);
  EXPECT_TRUE(SameParameters(window.Keyframes()[0].Fractal, before));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
  EXPECT_FALSE(window.History().CanUndo());
  EXPECT_EQ(window.Control.Calculating, 0);
}

TEST_F(AnimationDialogTest, TheDialogsFieldsMnemonicsAndEnabling) {
  AnimationDialog& dialog = Open();
  EXPECT_FALSE(dialog.isModal());
  QSpinBox* frames = Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"));
  QLineEdit* output = Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"));
  ASSERT_NE(frames, nullptr);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(frames->value(), 60);
  EXPECT_TRUE(output->text().isEmpty());  // a name to choose, with an example shown

  // Every mnemonic of the dialog once; the ones asked for among them.
  std::multiset<QChar> letters;
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    const int at = text.indexOf(QLatin1Char('&'));
    if (at >= 0 && at + 1 < text.size()) letters.insert(text[at + 1].toUpper());
  }
  for (QChar letter : letters)
    EXPECT_EQ(letters.count(letter), 1u) << QString(letter).toStdString();
  for (char letter : std::string("FSOPRKEWUD"))
    EXPECT_EQ(letters.count(QChar(letter)), 1u) << letter;

  const QStringList needTwo{"&Render", "&Preview", "Save &Keys..."};
  for (const QString& text : needTwo) {
    ASSERT_NE(Button(dialog, text), nullptr) << text.toStdString();
    EXPECT_FALSE(Button(dialog, text)->isEnabled()) << text.toStdString();
  }
  window.Command(kCmAddKeyframe);  // the open dialog follows the list
  EXPECT_EQ(dialog.findChild<QListWidget*>()->count(), 1);
  for (const QString& text : needTwo) EXPECT_FALSE(Button(dialog, text)->isEnabled());
  window.Command(kCmAddKeyframe);
  EXPECT_EQ(dialog.findChild<QListWidget*>()->count(), 2);
  for (const QString& text : needTwo) EXPECT_TRUE(Button(dialog, text)->isEnabled());
  EXPECT_TRUE(Button(dialog, QStringLiteral("Op&en Keys..."))->isEnabled());
  EXPECT_FALSE(Button(dialog, QStringLiteral("Cancel"))->isEnabled());

  // The thumbnails arrive from the background.
  QListWidget* list = dialog.findChild<QListWidget*>();
  EXPECT_TRUE(Until([&] {
    const QImage icon = list->item(0)->icon().pixmap(list->iconSize()).toImage();
    return !icon.isNull() && icon.pixelColor(0, 0) != QColor(Qt::lightGray);
  }));
}

TEST_F(AnimationDialogTest, TheListsButtonsEditTheKeysAndShowIsAnUndoStep) {
  AddTwoKeys();
  const std::vector<SceneRecord> keys = window.Keyframes();
  AnimationDialog& dialog = Open();
  QListWidget* list = dialog.findChild<QListWidget*>();
  list->setCurrentRow(0);
  Button(dialog, QStringLiteral("Move &Down"))->click();
  EXPECT_TRUE(SameScene(window.Keyframes()[0], keys[1]));
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_FALSE(Button(dialog, QStringLiteral("Move &Down"))->isEnabled());
  Button(dialog, QStringLiteral("Move &Up"))->click();
  EXPECT_TRUE(SameScene(window.Keyframes()[0], keys[0]));

  // Show: the key becomes the view, and Undo takes it back.
  const ParameterRecord view = window.Control.FractalParameters;  // the second key's
  list->setCurrentRow(0);
  Button(dialog, QStringLiteral("Sho&w"))->click();
  EXPECT_TRUE(Until([&] { return window.Control.Calculating == 0; }));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, keys[0].Fractal));
  EXPECT_EQ(Pixels(*window.Image), HeadlessPixels(keys[0].Fractal, 320, 200));
  ASSERT_TRUE(window.History().CanUndo());
  window.Command(kCmUndo);
  EXPECT_TRUE(Until([&] { return window.Control.Calculating == 0; }));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, view));

  // Replace takes the current view, which is no undo step; Remove drops the key.
  list->setCurrentRow(0);
  Button(dialog, QStringLiteral("Replace with current view"))->click();
  EXPECT_TRUE(SameParameters(window.Keyframes()[0].Fractal, view));
  EXPECT_FALSE(window.History().CanUndo());
  Button(dialog, QStringLiteral("Remove"))->click();
  ASSERT_EQ(window.Keyframes().size(), 1u);
  EXPECT_TRUE(SameScene(window.Keyframes()[0], keys[1]));
  EXPECT_FALSE(Button(dialog, QStringLiteral("&Render"))->isEnabled());
}

TEST_F(AnimationDialogTest, RendersTheFramesOfVexalonRenderWhileTheWindowResponds) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  ASSERT_TRUE(temp.isValid());
  QComboBox* samples = Labelled<QComboBox>(dialog, QStringLiteral("Sa&mples per pixel:"));
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(samples->currentText(), QStringLiteral("Off"));
  const struct {
    bool smooth;
    int supersample;  // the index of its item, too
    const char* item;
  } cases[] = {{false, 0, "Off"}, {true, 0, "Off"}, {false, 2, "2 x 2"}, {true, 3, "3 x 3"}};
  for (const auto& c : cases) {
    const bool smooth = c.smooth;
    const QString name =
        QStringLiteral("%1-%2").arg(smooth ? "smooth" : "straight").arg(c.supersample);
    SCOPED_TRACE(name.toStdString());
    const QString mine = temp.filePath("mine-" + name);
    const QString tool = temp.filePath("tool-" + name);
    QDir().mkpath(tool);
    Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(5);
    dialog.findChild<QCheckBox*>()->setChecked(smooth);
    samples->setCurrentText(QString::fromUtf8(c.item));
    // A folder that is not there yet is made.
    Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(mine + "/f_%02d.png");
    Button(dialog, QStringLiteral("&Render"))->click();
    ASSERT_TRUE(dialog.Rendering());
    EXPECT_FALSE(Button(dialog, QStringLiteral("&Render"))->isEnabled());
    EXPECT_TRUE(Button(dialog, QStringLiteral("Cancel"))->isEnabled());
    // The window goes on: a keyframe added and a calculation run meanwhile.
    window.Command(kCmAddKeyframe);
    Calculate(window);
    ASSERT_TRUE(Until([&] { return !dialog.Rendering(); }));
    window.Keyframes().pop_back();
    EXPECT_TRUE(dialog.LastOutcome().Result) << dialog.LastOutcome().Result.Message;
    EXPECT_EQ(dialog.LastOutcome().Written, 5);
    EXPECT_EQ(dialog.findChild<QProgressBar*>()->text(), QStringLiteral("Frame 5 of 5"));

    const QStringList names = RenderWithTool(tool, 5, smooth, c.supersample);
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(QDir(mine).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
      EXPECT_EQ(Bytes(mine + "/" + name), Bytes(tool + "/" + name)) << name.toStdString();
    }
  }
  EXPECT_TRUE(dialogErrors.empty());
}

// Save Keys checks what Render checks of the frames, so that render.sh never fails only when run.
TEST_F(AnimationDialogTest, BadPatternsAndFoldersAreReportedBeforeAnythingRendersOrIsSaved) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  QFile blocker(temp.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QTemporaryDir keys;
  folderAnswer = keys.path();
  // Whether Save Keys refuses it too: an empty Output saves frames/ beside the keys, and
  // render.sh makes its folder where it runs.
  const struct {
    QString Pattern;
    const char* Message;
    bool NotSaved;
  } cases[] = {
      {"", "Type the name of the frame files", false},  // as the dialog opens
      {temp.filePath("f.png"), "it needs the frame number", true},
      {temp.filePath("f_%d_%d.png"), "more than one frame number", true},
      {temp.filePath("f_%s.png"), "Write the frame number as %d", true},
      {"~/f_%x.png", "Write the frame number as %d", true},
      {temp.filePath("f_%d.jpg"), "ends in \".jpg\", which is no picture format", true},
      {temp.filePath("file/f_%d.png"), "cannot be made", false},  // a file stands in the way
  };
  for (const auto& c : cases) {
    dialogErrors.clear();
    Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(c.Pattern);
    Button(dialog, QStringLiteral("&Render"))->click();
    EXPECT_FALSE(dialog.Rendering()) << c.Pattern.toStdString();
    ASSERT_EQ(dialogErrors.size(), 1u) << c.Pattern.toStdString();
    EXPECT_TRUE(dialogErrors[0].contains(QString::fromUtf8(c.Message)))
        << dialogErrors[0].toStdString();
    // Sentences of the program's own, not the command line's "bad file name pattern".
    EXPECT_TRUE(dialogErrors[0].front().isUpper()) << dialogErrors[0].toStdString();
    EXPECT_TRUE(dialogErrors[0].endsWith(QStringLiteral("Nothing was rendered.")));
    if (!c.NotSaved) continue;
    Button(dialog, QStringLiteral("Save &Keys..."))->click();
    ASSERT_EQ(dialogErrors.size(), 2u) << c.Pattern.toStdString();
    EXPECT_TRUE(dialogErrors[1].contains(QString::fromUtf8(c.Message)))
        << dialogErrors[1].toStdString();
    EXPECT_TRUE(dialogErrors[1].endsWith("Nothing was saved.")) << dialogErrors[1].toStdString();
    EXPECT_TRUE(QDir(keys.path()).isEmpty()) << c.Pattern.toStdString();
  }
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"file"}));

  // Samples that would make too wide a picture: 9000 x 8 is over 65535.
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 9000;
    height = 10;
    return true;
  };
  window.Command(kCmCustomImageSize);
  Labelled<QComboBox>(dialog, QStringLiteral("Sa&mples per pixel:"))->setCurrentText("8 x 8");
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(temp.filePath("wide/f_%d.png"));
  dialogErrors.clear();
  Button(dialog, QStringLiteral("&Render"))->click();
  EXPECT_FALSE(dialog.Rendering());
  Button(dialog, QStringLiteral("Save &Keys..."))->click();
  ASSERT_EQ(dialogErrors.size(), 2u);
  for (const QString& error : dialogErrors) {
    EXPECT_TRUE(error.contains("at most 65535")) << error.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(temp.filePath("wide")));
  EXPECT_TRUE(QDir(keys.path()).isEmpty());
}

TEST_F(AnimationDialogTest, CancelLeavesTheFinishedFramesWhole) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  RenderAndCancel(dialog, temp.filePath("f_%03d.bmp"));
  if (HasFatalFailure()) return;
  EXPECT_TRUE(dialog.LastOutcome().Cancelled);
  const QStringList names =
      QDir(temp.path())
          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  ASSERT_GE(names.size(), 2);
  EXPECT_LT(names.size(), 200);
  EXPECT_EQ(int64_t(names.size()), dialog.LastOutcome().Written);
  for (int n = 0; n < names.size(); ++n) {
    EXPECT_EQ(names[n], QStringLiteral("f_%1.bmp").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(QFileInfo(temp.filePath(names[n])).size(), 1078 + 800 * 600);
  }
  EXPECT_TRUE(Button(dialog, QStringLiteral("&Render"))->isEnabled());
}

// An Output ending in .mp4 or .webm renders a video through the same path: the very video
// vexalon-render writes of the keys, at the dialog's frame rate and quality, which only a video
// takes; the progress tells that ffmpeg finishes it; a cancelled one leaves nothing.
TEST_F(AnimationDialogTest, AVideoOutputRendersVexalonRendersVideo) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) GTEST_SKIP();
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  QLineEdit* output = Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"));
  QSpinBox* rate = Labelled<QSpinBox>(dialog, QStringLiteral("Frame r&ate:"));
  QSpinBox* quality = Labelled<QSpinBox>(dialog, QStringLiteral("&Quality:"));
  ASSERT_NE(rate, nullptr);
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(rate->value(), 25);
  EXPECT_EQ(quality->value(), 75);
  output->setText(temp.filePath("f_%02d.png"));
  EXPECT_FALSE(rate->isEnabled());
  EXPECT_FALSE(quality->isEnabled());
  output->setText(temp.filePath("v_%02d.mp4"));  // a pattern: frame files, which are refused
  EXPECT_FALSE(rate->isEnabled());
  const QString video = temp.filePath("a clip/zoom.webm");  // its folder is made
  output->setText(video);
  EXPECT_TRUE(rate->isEnabled());
  EXPECT_TRUE(quality->isEnabled());
  rate->setValue(30);
  quality->setValue(90);
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(4);
  Button(dialog, QStringLiteral("&Render"))->click();
  ASSERT_TRUE(dialog.Rendering());
  ASSERT_TRUE(Until([&] { return !dialog.Rendering(); }));
  EXPECT_TRUE(dialog.LastOutcome().Result) << dialog.LastOutcome().Result.Message;
  EXPECT_TRUE(dialog.LastOutcome().VideoWritten);
  EXPECT_TRUE(dialogErrors.empty());
  EXPECT_EQ(QDir(temp.filePath("a clip"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("zoom.webm")});

  QStringList arguments{QStringLiteral("--animate")};
  for (std::size_t n = 0; n < window.Keyframes().size(); ++n) {
    const QString key = temp.filePath(QStringLiteral("k%1.vxn").arg(n));
    ASSERT_TRUE(SaveParameterFile(key.toStdString(), window.Keyframes()[n]));
    arguments << key;
  }
  arguments << QStringLiteral("--frames") << QStringLiteral("4") << QStringLiteral("--size")
            << QStringLiteral("320x200") << QStringLiteral("--fps") << QStringLiteral("30")
            << QStringLiteral("--quality") << QStringLiteral("90") << QStringLiteral("-o")
            << temp.filePath("tool.webm");
  ASSERT_EQ(QProcess::execute(QStringLiteral(VEXALON_RENDER), arguments), 0);
  EXPECT_EQ(Bytes(video), Bytes(temp.filePath("tool.webm")));
  const AnimationFields fields = dialog.Fields();
  EXPECT_EQ(fields.FrameRate, 30);
  EXPECT_EQ(fields.Quality, 90);

  // Cancelled half-way: no video, no temporary file.
  RenderAndCancel(dialog, temp.filePath("cancelled/zoom.mp4"));
  if (HasFatalFailure()) return;
  EXPECT_TRUE(dialog.LastOutcome().Cancelled);
  EXPECT_TRUE(QDir(temp.filePath("cancelled"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .isEmpty());
  bool said = false;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    said = said || label->text() == QStringLiteral("Cancelled: no video was written");
  EXPECT_TRUE(said);
}

// Without ffmpeg the dialog says what to install, and renders nothing: not even the video's
// folder is made.
TEST_F(AnimationDialogTest, AVideoWithoutFfmpegIsRefusedBeforeAnythingRenders) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))
      ->setText(temp.filePath("videos/zoom.mp4"));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", temp.path().toLocal8Bit());
  Button(dialog, QStringLiteral("&Render"))->click();
  qputenv("PATH", path);
  EXPECT_FALSE(dialog.Rendering());
  ASSERT_EQ(dialogErrors.size(), 1u);
  EXPECT_TRUE(dialogErrors[0].contains(QStringLiteral("there is no ffmpeg program on PATH")))
      << dialogErrors[0].toStdString();
  EXPECT_TRUE(dialogErrors[0].contains(QStringLiteral("install Debian's ffmpeg package.")));
  EXPECT_TRUE(dialogErrors[0].endsWith(QStringLiteral("\nNothing was rendered.")));
  EXPECT_TRUE(QDir(temp.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .isEmpty());
}

TEST_F(AnimationDialogTest, SavedKeysOpenAgainAndTheirScriptRendersTheSameFrames) {
  AddTwoKeys();
  const std::vector<SceneRecord> keys = window.Keyframes();
  AnimationDialog& dialog = Open();
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(3);
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText("frames/f_%d.png");
  folderAnswer = temp.filePath("keys");
  QDir().mkpath(folderAnswer);
  Button(dialog, QStringLiteral("Save &Keys..."))->click();
  ASSERT_TRUE(dialogErrors.empty()) << dialogErrors[0].toStdString();
  EXPECT_EQ(QDir(folderAnswer).entryList(QDir::Files, QDir::Name),
            QStringList({"animation.ini", "key_00.vxn", "key_01.vxn", "render.sh"}));
  QProcess script;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VEXALON_RENDER", VEXALON_RENDER);
  script.setProcessEnvironment(environment);
  script.start(folderAnswer + "/render.sh", {});
  ASSERT_TRUE(script.waitForFinished(60000));
  EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

  // Opened again over another list and other settings: asked first, then the keys in their
  // order, and every setting the folder recorded (the image size too).
  window.Keyframes().assign(3, keys[1]);
  dialog.KeysChanged();
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(9);
  dialog.findChild<QCheckBox*>()->setChecked(true);
  Labelled<QComboBox>(dialog, QStringLiteral("Sa&mples per pixel:"))->setCurrentText("2 x 2");
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText("elsewhere/f_%d.png");
  window.Command(FixedImageSizeCommand(640, 480));
  Button(dialog, QStringLiteral("Op&en Keys..."))->click();
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_EQ(window.Keyframes().size(), 2u);
  EXPECT_TRUE(SameScene(window.Keyframes()[0], keys[0]));
  EXPECT_TRUE(SameScene(window.Keyframes()[1], keys[1]));
  EXPECT_EQ(Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->value(), 3);
  EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isChecked());
  EXPECT_EQ(Labelled<QComboBox>(dialog, QStringLiteral("Sa&mples per pixel:"))->currentText(),
            QStringLiteral("Off"));
  EXPECT_EQ(Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->text(),
            QStringLiteral("frames/f_%d.png"));
  EXPECT_EQ(window.ImageSizeCmd, FixedImageSizeCommand(320, 200));
  EXPECT_FALSE(window.KeyframesUnsaved());

  // The dialog renders what the script rendered.
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(temp.filePath("mine/f_%d.png"));
  Button(dialog, QStringLiteral("&Render"))->click();
  ASSERT_TRUE(Until([&] { return !dialog.Rendering(); }));
  for (const char* name : {"f_0.png", "f_1.png", "f_2.png"}) {
    const QByteArray bytes = Bytes(temp.filePath(QStringLiteral("mine/") + name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    EXPECT_EQ(bytes, Bytes(folderAnswer + "/frames/" + name)) << name;
  }

  // A folder without keys changes nothing.
  folderAnswer = temp.filePath("mine");
  Button(dialog, QStringLiteral("Op&en Keys..."))->click();
  ASSERT_EQ(dialogErrors.size(), 1u);
  EXPECT_TRUE(dialogErrors[0].contains("key_00.vxn")) << dialogErrors[0].toStdString();
  EXPECT_EQ(window.Keyframes().size(), 2u);
}

// render.sh writes beside itself unless told otherwise; --where-the-window-writes writes where
// Render writes ("~/" the home folder, wherever render.sh runs from), and it says where.
TEST_F(AnimationDialogTest, SavedKeysWriteBesideThemselvesOrWhereRenderWrites) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(2);
  struct Home {  // a home folder of the test's while the dialog saves
    explicit Home(const QString& path) : Was(qgetenv("HOME")) {
      qputenv("HOME", path.toLocal8Bit());
    }
    ~Home() { qputenv("HOME", Was); }
    const QByteArray Was;
  };
  auto home = std::make_unique<Home>(temp.filePath("home"));
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText("~/anim/f_%d.png");
  Button(dialog, QStringLiteral("&Render"))->click();
  ASSERT_TRUE(Until([&] { return !dialog.Rendering(); }));
  folderAnswer = temp.filePath("keys");
  QDir().mkpath(folderAnswer);
  Button(dialog, QStringLiteral("Save &Keys..."))->click();
  home.reset();
  ASSERT_TRUE(dialogErrors.empty()) << dialogErrors[0].toStdString();
  const QString anim = temp.filePath("home/anim");
  ASSERT_TRUE(QDir(anim).rename("f_1.png", "rendered_1.png"));
  ASSERT_TRUE(QFile::remove(anim + "/f_0.png"));

  const auto run = [&](const QStringList& arguments) {
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VEXALON_RENDER", VEXALON_RENDER);
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(temp.path());
    script.start("sh", QStringList{"keys/render.sh"} + arguments);
    EXPECT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 0);
    return QString::fromLocal8Bit(script.readAllStandardError());
  };
  // By default: the frames' names, in the keys' folder; the window's frames are left alone.
  QString said = run({});
  EXPECT_TRUE(said.startsWith("render.sh: rendering 2 frames as " + folderAnswer + "/f_%d.png\n"))
      << said.toStdString();
  EXPECT_EQ(QDir(anim).entryList(QDir::Files, QDir::Name), QStringList({"rendered_1.png"}));
  EXPECT_EQ(Bytes(folderAnswer + "/f_1.png"), Bytes(anim + "/rendered_1.png"));
  EXPECT_EQ(QDir(folderAnswer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
            QStringList(
                {"animation.ini", "f_0.png", "f_1.png", "key_00.vxn", "key_01.vxn", "render.sh"}));
  // Where the window writes, as its header shows.
  const QByteArray header = Bytes(folderAnswer + "/render.sh");
  EXPECT_TRUE(header.contains("#   sh render.sh --where-the-window-writes\n"));
  EXPECT_TRUE(header.contains((anim + "/f_%d.png\n").toUtf8()));
  said = run({"--where-the-window-writes"});
  EXPECT_TRUE(said.startsWith("render.sh: rendering 2 frames as " + anim + "/f_%d.png\n"))
      << said.toStdString();
  EXPECT_EQ(QDir(anim).entryList(QDir::Files, QDir::Name),
            QStringList({"f_0.png", "f_1.png", "rendered_1.png"}));
  EXPECT_EQ(Bytes(anim + "/f_1.png"), Bytes(anim + "/rendered_1.png"));
  // Or anywhere, a relative pattern from the folder render.sh is started in.
  said = run({"-o", "other/g_%02d.png"});
  EXPECT_TRUE(said.startsWith("render.sh: rendering 2 frames as " + temp.filePath("other") +
                              "/g_%02d.png\n"))
      << said.toStdString();
  EXPECT_EQ(Bytes(temp.filePath("other/g_01.png")), Bytes(anim + "/rendered_1.png"));
}

TEST_F(AnimationDialogTest, ThePreviewLoopsInItsBoxUntilStopped) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  bool clockRuns = false;
  dialog.RunPreviewClock = [&](bool run) { clockRuns = run; };  // the test takes the ticks
  dialog.show();
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(4);
  QPushButton* preview = Button(dialog, QStringLiteral("&Preview"));
  preview->click();
  ASSERT_TRUE(dialog.Previewing());
  EXPECT_TRUE(clockRuns);
  // Round the loop more than once: frame 0 again after frame 3, rendered the first time round
  // and kept the second. Each tick shows the next frame, once it is there.
  std::vector<int> seen;
  for (int tick = 0; tick < 6; ++tick) {
    const int next = dialog.PreviewFrame();
    dialog.PreviewTick();
    ASSERT_TRUE(Until([&] { return dialog.PreviewFrame() != next; })) << tick;
    seen.push_back(next);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  // The frames' shape in the preview's box: 320 x 200 fills its width.
  EXPECT_EQ(dialog.PreviewPicture().size(), QSize(320, 200));
  preview->click();
  EXPECT_FALSE(dialog.Previewing());
  EXPECT_FALSE(clockRuns);
  dialog.RunPreviewClock = [](bool) {};  // `clockRuns` ends with the test; the dialog later
}

// The dialog's size is its own: the same for a huge image as for a small one, and on the
// screen; the preview fits the frames into its box.
TEST_F(AnimationDialogTest, TheDialogKeepsAScreenFittingSizeWhateverTheImageSize) {
  AddTwoKeys();
  AnimationDialog& dialog = Open();
  dialog.show();
  QApplication::processEvents();
  const QSize small = dialog.size();
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 8000;
    height = 6000;
    return true;
  };
  window.Command(kCmCustomImageSize);
  QApplication::processEvents();
  EXPECT_EQ(dialog.size(), small);
  EXPECT_TRUE(window.screen()->availableGeometry().size().expandedTo(small) ==
              window.screen()->availableGeometry().size());
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("preview"))->size(),
            AnimationDialog::PreviewBox() + QSize(4, 4));
  dialog.RunPreviewClock = [](bool) {};
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(2);
  Button(dialog, QStringLiteral("&Preview"))->click();
  dialog.PreviewTick();
  ASSERT_TRUE(Until([&] { return !dialog.PreviewPicture().isNull(); }));
  EXPECT_EQ(dialog.PreviewPicture().size(), QSize(320, 240));  // 8000 x 6000 in the box
}

// Closing the window asks before it stops a render, and offers unsaved keyframes for saving.
TEST_F(AnimationDialogTest, ClosingAsksDuringARenderAndOffersUnsavedKeys) {
  AddTwoKeys();
  window.Command(FixedImageSizeCommand(800, 600));
  AnimationDialog& dialog = Open();
  std::vector<QString> asked, offered;
  bool stop = false;
  int keys = QMessageBox::Cancel;
  window.AskYesNo = [&](const QString&, const QString& text) {
    asked.push_back(text);
    return stop;
  };
  window.AskSaveKeys = [&](const QString& text) {
    offered.push_back(text);
    return keys;
  };
  Labelled<QSpinBox>(dialog, QStringLiteral("&Frames:"))->setValue(200);
  Labelled<QLineEdit>(dialog, QStringLiteral("&Output:"))->setText(temp.filePath("f_%03d.bmp"));
  Button(dialog, QStringLiteral("&Render"))->click();
  ASSERT_TRUE(dialog.Rendering());

  window.close();  // No: the render goes on, nothing else is asked
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(dialog.Rendering());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("frame "))) << asked[0].toStdString();
  EXPECT_TRUE(offered.empty());

  stop = true;  // Yes, then Cancel at the keys: still open, still rendering
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(dialog.Rendering());
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_TRUE(offered[0].contains(QStringLiteral("2 keyframes"))) << offered[0].toStdString();

  keys = QMessageBox::Save;  // Save: into the folder chosen, then the window closes
  folderAnswer = temp.filePath("keys");
  QDir().mkpath(folderAnswer);
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(QFileInfo::exists(folderAnswer + "/key_01.vxn"));
  EXPECT_TRUE(Until([&] { return !dialog.Rendering(); }));
  EXPECT_TRUE(dialog.LastOutcome().Cancelled);
  EXPECT_FALSE(window.KeyframesUnsaved());

  // Saved keys, and no render: nothing to ask.
  asked.clear();
  offered.clear();
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(offered.empty());
  // A changed list is unsaved again; a folder not chosen keeps the window open.
  window.Command(kCmAddKeyframe);
  window.show();
  folderAnswer.clear();
  window.close();
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace vexalon
