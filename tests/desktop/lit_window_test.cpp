// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer in the window: the menu's choice and its undo step, the classic items it
// greys, its pictures equal to vexalon-render's, the changes that shade or relight the kept
// samples without tracing (Load Palette and Edit Palette among them), a stop and what it keeps,
// the saved and copied pictures.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "desktop/animation_dialog.h"
#include "desktop/command_enablers.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "dialogs/color_editor_dialog.h"
#include "image/palette_file.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"

namespace vexalon {
namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int kTiles = ((kWidth + kLitTile - 1) / kLitTile) * ((kHeight + kLitTile - 1) / kLitTile);

// A turned object with soft shadows, occlusion and a highlight: every pass of the renderer.
SceneRecord LitScene() {
  SceneRecord scene = DefaultScene();
  scene.Fractal.RotateY = 30.0f;
  scene.Fractal.MaxIterations = 8;
  scene.Lighting.Renderer = RendererKind::Lit;
  return scene;
}

class LitWindowTest : public ::testing::Test {
 protected:
  LitWindowTest() {
    window.ShowError = [this](const QString& text) { errors.push_back(text); };
    window.ChooseFileToOpen = [this](const QStringList&) { return chosen; };
    window.ChooseFileToSave = window.ChooseFileToOpen;
    window.ChoosePictureFile = [this](const QStringList& filters) {
      offered = filters;
      return ChosenFile{chosen, filter};
    };
    window.resize(700, 560);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.UseImageSize(kWidth, kHeight));
  }

  QString PathOf(const QString& name) const { return dir.filePath(name); }

  // The scene as a parameter file, opened as the command line or a drop opens one.
  void Open(const SceneRecord& scene, const QString& name = QStringLiteral("lit.vxn")) {
    ASSERT_TRUE(SaveParameterFile(PathOf(name).toStdString(), scene));
    window.LoadValuesFrom(PathOf(name));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
  }

  // What vexalon-render writes for the values the window holds (saved first), at the window's
  // size, with `extra` arguments.
  std::string Rendered(const QString& name, const QStringList& extra = {}) {
    const QString values = PathOf(QStringLiteral("values-for-") + name + QStringLiteral(".vxn"));
    EXPECT_TRUE(SaveParameterFile(values.toStdString(), window.CurrentScene()));
    QProcess render;
    render.start(QStringLiteral(VEXALON_RENDER),
                 QStringList{QStringLiteral("--params"), values, QStringLiteral("--size"),
                             QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), QStringLiteral("-o"),
                             PathOf(name)} +
                     extra);
    if (!render.waitForFinished(120000) || render.exitCode() != 0) {
      ADD_FAILURE() << "vexalon-render failed: " << render.readAllStandardError().toStdString();
      return {};
    }
    return ReadBytes(PathOf(name));
  }
  QImage RenderedPicture(const QStringList& extra = {}) {
    const std::string png = Rendered(QStringLiteral("reference.png"), extra);
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), qsizetype(png.size()))
        .convertToFormat(QImage::Format_RGBA8888);
  }
  QImage Screen() const { return window.LitPicture().Picture(); }

  // The lit picture of the values in force, drawn to its end.
  void CalculateLit() {
    window.Command(kCmCalculate);
    ASSERT_TRUE(WaitUntilIdle(window)) << "the lit picture was not finished";
    ASSERT_TRUE(window.ShowsLitPicture());
  }
  void Change(const std::function<void(LightingRecord&)>& change) {
    LightingRecord next = window.Lighting;
    change(next);
    window.ChangeLighting(next, false);
    ASSERT_TRUE(WaitUntilIdle(window));
  }

  QTemporaryDir dir;
  VexalonWindow window;
  std::vector<QString> errors;
  QString chosen;
  int filter = 0;
  QStringList offered;
};

QMenu* VexalonMenu(VexalonWindow& window) {
  for (QAction* top : window.menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Vexalon")) return top->menu();
  }
  return nullptr;
}

TEST_F(LitWindowTest, TheMenuChoosesTheRendererAsOneStepAndGreysTheClassicChoices) {
  QMenu* vexalon = VexalonMenu(window);
  ASSERT_NE(vexalon, nullptr);
  QStringList texts;
  for (QAction* action : vexalon->actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  const int lit = int(texts.indexOf(QStringLiteral("&Lit Renderer\tCtrl+L")));
  ASSERT_GT(lit, texts.indexOf(QStringLiteral("&Animation..."))) << texts.join("|").toStdString();
  EXPECT_EQ(texts.mid(lit - 1, 3),
            QStringList({"-", "&Lit Renderer\tCtrl+L", "Li&ghting...\tCtrl+Shift+L"}));

  const auto look = [this](int id) { return EnableCommand(id, window.CurrentEnablerState()); };
  const int classicItems[] = {kCmEdgeTrace, kHorizontalPopup, kVerticalPopup};
  EXPECT_TRUE(look(kCmLitRenderer).SetsCheck);
  EXPECT_FALSE(look(kCmLitRenderer).Checked);
  for (int id : classicItems) EXPECT_TRUE(look(id).Enabled) << id;

  window.Command(kCmLitRenderer);
  EXPECT_EQ(window.Lighting.Renderer, RendererKind::Lit);
  EXPECT_TRUE(look(kCmLitRenderer).Checked);
  EXPECT_TRUE(look(kCmLitRenderer).Enabled);
  for (int id : classicItems) EXPECT_FALSE(look(id).Enabled) << id;
  window.Command(kCmEdgeTrace);  // the edge trace is kept for the classic pictures
  EXPECT_FALSE(look(kMinSubdivisionPopup).Enabled);
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(window.ShowsLitPicture());

  // One step: undo brings the classic renderer and its picture back.
  ASSERT_TRUE(window.History().CanUndo());
  window.Command(kCmUndo);
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(window.Lighting.Renderer, RendererKind::Classic);
  EXPECT_FALSE(window.ShowsLitPicture());
  EXPECT_FALSE(window.History().CanUndo());
  EXPECT_TRUE(look(kMinSubdivisionPopup).Enabled);
}

TEST_F(LitWindowTest, ALitFileShowsTheCommandLinesPictureAtEverySmoothing) {
  Open(LitScene());
  CalculateLit();
  EXPECT_EQ(Screen(), RenderedPicture());
  EXPECT_EQ(window.LastLitWork().Traced, kTiles);

  window.Command(SmoothingCommand(2));
  CalculateLit();
  EXPECT_EQ(Screen(), RenderedPicture({QStringLiteral("--supersample"), QStringLiteral("2")}));
}

// What a change of the settings costs a picture already traced: nothing but shading for the
// colours, the light's rays alone for shadows and occlusion, everything for the surface.
TEST_F(LitWindowTest, ChangesTraceOnlyWhatTheyMove) {
  Open(LitScene());
  CalculateLit();
  enum class Cost { Shade, Relight, Trace };
  const struct {
    const char* What;
    std::function<void(LightingRecord&)> Change;
    Cost Needs;
  } changes[] = {
      {"exposure", [](LightingRecord& l) { l.Exposure = 1.5f; }, Cost::Shade},
      {"specular", [](LightingRecord& l) { l.Specular = 0.9f; }, Cost::Shade},
      {"shininess", [](LightingRecord& l) { l.Shininess = 5.0f; }, Cost::Shade},
      {"fog", [](LightingRecord& l) { l.Fog = 0.5f; }, Cost::Shade},
      {"colour from", [](LightingRecord& l) { l.ColourFrom = ColourSource::Shade; }, Cost::Shade},
      {"background", [](LightingRecord& l) { l.Background = BackgroundKind::Gradient; },
       Cost::Shade},
      {"softness", [](LightingRecord& l) { l.Softness = 0.9f; }, Cost::Relight},
      {"hard shadows", [](LightingRecord& l) { l.Shadows = ShadowKind::Hard; }, Cost::Relight},
      {"no occlusion", [](LightingRecord& l) { l.AmbientOcclusion = 0.0f; }, Cost::Relight},
      {"field of view", [](LightingRecord& l) { l.FieldOfView = 40.0f; }, Cost::Trace},
  };
  for (const auto& change : changes) {
    Change(change.Change);
    const LitWork& work = window.LastLitWork();
    EXPECT_EQ(work.Shaded, change.Needs == Cost::Shade ? kTiles : 0) << change.What;
    EXPECT_EQ(work.Relit, change.Needs == Cost::Relight ? kTiles : 0) << change.What;
    EXPECT_EQ(work.Traced, change.Needs == Cost::Trace ? kTiles : 0) << change.What;
    if (change.Needs == Cost::Shade) {
      EXPECT_EQ(work.Evaluations, 0u) << change.What;
    }
  }
  // After them all the picture is still exactly the command line's.
  EXPECT_EQ(Screen(), RenderedPicture());
}

// A slider dragged over a colour field asks for drafts, but the kept samples give the full
// picture at once: the screen and the status bar show it as such, not as a coarse draft.
TEST_F(LitWindowTest, ALiveColourChangeShowsTheFullPictureShadedAgain) {
  Open(LitScene());
  CalculateLit();
  LightingRecord next = window.Lighting;
  next.Exposure = 1.5f;
  window.ChangeLighting(next, true);
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(window.LastLitWork().Shaded, kTiles);
  EXPECT_EQ(window.LastLitWork().Drafted, 0);
  EXPECT_TRUE(
      window.Status().Text().startsWith(QStringLiteral("%1 x %2 in ").arg(kWidth).arg(kHeight)))
      << window.Status().Text().toStdString();
  window.ChangeLighting(next, false);  // the drag's end
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(Screen(), RenderedPicture());
}

TEST_F(LitWindowTest, LoadPaletteAndEditPaletteRecolourTheLitPictureFromItsKeptSamples) {
  Open(LitScene());
  CalculateLit();
  std::string map;
  for (int n = 0; n < 256; ++n) {
    map += std::to_string((n * 5) % 256) + " " + std::to_string(n / 2) + " " +
           std::to_string(255 - n) + "\n";
  }
  WriteBytes(PathOf(QStringLiteral("colours.map")), map);
  window.LoadPaletteFrom(PathOf(QStringLiteral("colours.map")));
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_EQ(window.LastLitWork().Shaded, kTiles);
  EXPECT_EQ(window.LastLitWork().Traced, 0);
  EXPECT_EQ(Screen(), RenderedPicture({QStringLiteral("--palette"), PathOf("colours.map")}));

  // Edit Palette's OK recolours it the same way, in the editor's gradient.
  const ColorTable loaded = window.Image->Table();
  window.RunDialog = [](QDialog& dialog) {
    auto& editor = dynamic_cast<EditPaletteDialog&>(dialog);
    editor.SlotEdit(9).setText(QStringLiteral("0"));
    editor.CmOk();
    return editor.result();
  };
  window.Command(kCmEditPalette);
  ASSERT_TRUE(WaitUntilIdle(window));
  ASSERT_FALSE(window.Image->Table() == loaded);
  EXPECT_EQ(window.LastLitWork().Shaded, kTiles);
  EXPECT_EQ(window.LastLitWork().Traced, 0);
  const QString edited = PathOf(QStringLiteral("edited.map"));
  ASSERT_TRUE(SavePaletteFile(edited.toStdString(), window.Image->Table()));
  EXPECT_EQ(Screen(), RenderedPicture({QStringLiteral("--palette"), edited}));
}

TEST_F(LitWindowTest, StopKeepsWhatWasDrawnAndTheNextRunTracesOnlyTheRest) {
  SceneRecord slow = LitScene();
  slow.Fractal.MaxIterations = 30;
  Open(slow);
  window.UseImageSize(640, 480);
  const int tiles = (640 / kLitTile) * (480 / kLitTile);
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return window.LitPicture().DrawnTiles() > 0; }))
      << "the run ended before a tile was shown";
  window.Command(kCmCalculate);  // "Stop calculation!"
  EXPECT_FALSE(window.Control.Calculating);
  const QImage stopped = Screen();
  const int drawn = window.LitPicture().DrawnTiles();
  EXPECT_LT(drawn, tiles);
  // What a stopped run drew later is not shown.
  QTest::qWait(200);
  EXPECT_EQ(Screen(), stopped);
  CalculateLit();
  EXPECT_GE(window.LastLitWork().Kept, drawn);
  EXPECT_EQ(window.LastLitWork().Kept + window.LastLitWork().Traced, tiles);
}

TEST_F(LitWindowTest, SavePictureWritesTheCommandLinesFiles) {
  Open(LitScene());
  window.Command(SmoothingCommand(2));
  CalculateLit();
  const QStringList twice = {QStringLiteral("--supersample"), QStringLiteral("2")};
  for (const char* name : {"picture.exr", "picture.png", "picture.bmp"}) {
    chosen = PathOf(QString::fromLatin1(name));
    window.Command(kCmSavePicture);
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(ReadBytes(chosen), Rendered(QStringLiteral("cli-") + name, twice)) << name;
  }
  EXPECT_TRUE(offered.contains(QStringLiteral("OpenEXR passes (*.exr)")));

  // A transparent background: its PNG carries the coverage, and a BMP is refused.
  window.Command(SmoothingCommand(1));
  SceneRecord clear = LitScene();
  clear.Lighting.Background = BackgroundKind::Transparent;
  Open(clear, QStringLiteral("clear.vxn"));
  CalculateLit();
  chosen = PathOf(QStringLiteral("clear.png"));
  window.Command(kCmSavePicture);
  EXPECT_EQ(ReadBytes(chosen), Rendered(QStringLiteral("cli-clear.png")));
  chosen = PathOf(QStringLiteral("clear.bmp"));
  window.Command(kCmSavePicture);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("transparent"))) << errors[0].toStdString();
  EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(LitWindowTest, CopyToClipboardCopiesTheLitPicture) {
  Open(LitScene());
  CalculateLit();
  window.Command(kCmCopyToClipboard);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  for (const char* type : {"image/png", "image/bmp"}) {
    const QImage copied = QImage::fromData(data->data(QString::fromLatin1(type)));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGBA8888), Screen()) << type;
  }
}

TEST_F(LitWindowTest, TheLightMovesInTheViewsPlaneAndInDepthAsSteps) {
  Open(LitScene());
  CalculateLit();
  const ParameterRecord before = window.Control.FractalParameters;
  window.BeginLightMove();
  window.TurnTo(QPoint(40, -30));
  window.EndTurn(QPoint(80, -60));
  ASSERT_TRUE(WaitUntilIdle(window));
  const ParameterRecord moved = window.Control.FractalParameters;
  const double width = double(before.MaxX) - before.MinX,
               height = double(before.MaxY) - before.MinY;
  EXPECT_EQ(moved.LightX, float(double(before.LightX) + width * 80 / kWidth));
  EXPECT_EQ(moved.LightY, float(double(before.LightY) + height * 60 / kHeight));
  EXPECT_EQ(moved.LightZ, before.LightZ);
  EXPECT_EQ(moved.RotateY, before.RotateY);
  EXPECT_TRUE(window.Status().LightShown().startsWith(QStringLiteral("Light ")));
  // The lit picture of the light moved: only the shadows' rays again.
  EXPECT_EQ(window.LastLitWork().Traced, 0);
  EXPECT_EQ(Screen(), RenderedPicture());

  window.MoveLightInDepth(2, false);
  ASSERT_TRUE(WaitUntilIdle(window));
  const double depth = double(before.MaxZ) - before.MinZ;
  const float once = float(double(moved.LightZ) + depth * 0.1);
  EXPECT_EQ(window.Control.FractalParameters.LightZ, float(double(once) + depth * 0.1));
  // Two notches, two steps; the drag one more.
  for (int step = 0; step < 3; ++step) window.Command(kCmUndo);
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
  EXPECT_EQ(window.Status().LightShown(), LightText(before));
}

// The widget a label of the dialog names.
template <typename T>
T* Labelled(QWidget& dialog, const QString& text) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return qobject_cast<T*>(label->buddy());
  }
  return nullptr;
}

TEST_F(LitWindowTest, TheAnimationDialogRendersTheLitFramesOfVexalonRender) {
  Open(LitScene());
  window.Command(kCmAddKeyframe);
  window.Lighting.Exposure = 1.0f;
  window.Lighting.Softness = 0.2f;
  window.Control.FractalParameters.RotateY = 50.0f;
  window.Control.UpdateWorkParameters();
  window.Command(kCmAddKeyframe);
  window.Command(kCmAnimation);
  AnimationDialog* dialog = window.Animation();
  ASSERT_NE(dialog, nullptr);
  std::vector<QString> dialogErrors;
  dialog->ShowError = [&](const QString& text) { dialogErrors.push_back(text); };
  const QString mine = PathOf(QStringLiteral("mine")), tool = PathOf(QStringLiteral("tool"));
  ASSERT_TRUE(QDir().mkpath(mine) && QDir().mkpath(tool));
  Labelled<QSpinBox>(*dialog, QStringLiteral("&Frames:"))->setValue(3);
  Labelled<QLineEdit>(*dialog, QStringLiteral("&Output:"))->setText(mine + "/f_%02d.png");
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("&Render")) button->click();
  }
  ASSERT_TRUE(dialog->Rendering());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Rendering(); }, kCalculationLimitMs));
  ASSERT_TRUE(dialogErrors.empty()) << dialogErrors.front().toStdString();
  EXPECT_TRUE(dialog->LastOutcome().Result) << dialog->LastOutcome().Result.Message;

  QStringList arguments{QStringLiteral("--animate")};
  for (std::size_t n = 0; n < window.Keyframes().size(); ++n) {
    const QString key = PathOf(QStringLiteral("k%1.vxn").arg(n));
    ASSERT_TRUE(SaveParameterFile(key.toStdString(), window.Keyframes()[n]));
    arguments << key;
  }
  arguments << QStringLiteral("--frames") << QStringLiteral("3") << QStringLiteral("--size")
            << QStringLiteral("%1x%2").arg(kWidth).arg(kHeight) << QStringLiteral("-o")
            << tool + "/f_%02d.png";
  ASSERT_EQ(QProcess::execute(QStringLiteral(VEXALON_RENDER), arguments), 0);
  const QStringList names = QDir(tool).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(names.size(), 3);
  EXPECT_EQ(QDir(mine).entryList(QDir::Files, QDir::Name), names);
  for (const QString& name : names) {
    EXPECT_EQ(ReadBytes(mine + "/" + name), ReadBytes(tool + "/" + name)) << name.toStdString();
  }
  // The middle frame lies between the keys: a lit picture of neither.
  EXPECT_NE(ReadBytes(tool + "/f_01.png"), ReadBytes(tool + "/f_00.png"));
}

}  // namespace
}  // namespace vexalon
