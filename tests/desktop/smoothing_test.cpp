// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/main_window.h"
#include "dialogs/color_editor_dialog.h"
#include "image/palette_file.h"
#include "image/smooth_colour.h"
#include "params/parameter_file.h"
#include "tests/desktop/calculation_waits.h"
#include "tests/desktop/file_bytes.h"
#include "tests/desktop/file_commands_fixture.h"
#include "tests/desktop/picture_helpers.h"

namespace vexalon {
namespace {

// A table unlike any gradient: every entry different.
ColorTable Distinct() {
  ColorTable table;
  for (int n = 0; n < 256; ++n) table[n] = {uint8_t(n * 5), uint8_t(255 - n), uint8_t(n * 11)};
  return table;
}

// Red, green and blue of every output pixel, row after row, averaged from the
// samples in their own colours.
std::vector<uint8_t> AveragedFrom(const IndexedImage& samples, int n) {
  const SmoothColouring colouring(samples.Table(), n);
  const int width = samples.Width() / n;
  std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(samples.Height() / n) * 3);
  std::vector<const uint8_t*> rows(static_cast<std::size_t>(n));
  for (int row = 0; row < samples.Height() / n; ++row) {
    for (int j = 0; j < n; ++j) rows[std::size_t(j)] = samples.Row(row * n + j);
    colouring.Row8(rows.data(), width, rgb.data() + std::size_t(row) * std::size_t(width) * 3);
  }
  return rgb;
}

std::vector<uint8_t> Shown(const SmoothPicture& picture) {
  std::vector<uint8_t> rgb;
  for (int row = 0; row < picture.Height(); ++row)
    rgb.insert(rgb.end(), picture.Row(row), picture.Row(row) + picture.Width() * 3);
  return rgb;
}

// What the window shows of its top-left `width` x `height` pixels, 3 bytes a pixel.
std::vector<uint8_t> OnScreen(VexalonWindow& window, int width, int height) {
  const QImage grabbed = window.View()
                             .grab(QRect(0, 0, width, height))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
  std::vector<uint8_t> rgb;
  for (int row = 0; row < grabbed.height(); ++row)
    rgb.insert(rgb.end(), grabbed.constScanLine(row), grabbed.constScanLine(row) + width * 3);
  return rgb;
}

class SmoothingTest : public FileCommandsTest {
 protected:
  SmoothingTest() {
    window.resize(800, 700);
    QApplication::processEvents();
    window.ChoosePictureFile = [this](const QStringList&) { return pictureChosen; };
    MakeQuick(window.Control.FractalParameters);
    window.Control.FractalParameters.RotateY = 30.0f;
    window.Control.UpdateWorkParameters();
  }

  // Runs the enablers of every popup, as opening them would, and finds the item.
  QAction* Item(int id) {
    QAction* found = nullptr;
    for (QMenu* popup : window.menuBar()->findChildren<QMenu*>()) emit popup->aboutToShow();
    for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
      if (action->data().toInt() == id) found = action;
    }
    return found;
  }

  ChosenFile pictureChosen;

  QMenu* Popup(QMenu& parent, const QString& text) {
    for (QAction* action : parent.actions())
      if (action->text() == text) return action->menu();
    return nullptr;
  }
};

TEST_F(SmoothingTest, PixelSizeMenuEndsWithTheSmoothingChoices) {
  QMenu* pixelSize = window.menuBar()->actions().value(3)->menu();
  ASSERT_NE(pixelSize, nullptr);
  QStringList texts;
  for (QAction* action : pixelSize->actions()) texts << action->text();
  EXPECT_EQ(texts, QStringList({"&Horizontal", "&Vertical", "", "&Smoothing"}));
  QMenu* smoothing = Popup(*pixelSize, QStringLiteral("&Smoothing"));
  ASSERT_NE(smoothing, nullptr);
  texts.clear();
  for (QAction* action : smoothing->actions()) {
    texts << action->text();
    EXPECT_TRUE(action->isCheckable());
    ASSERT_NE(action->actionGroup(), nullptr);
    EXPECT_TRUE(action->actionGroup()->isExclusive());
    EXPECT_EQ(action->actionGroup(), smoothing->actions().value(0)->actionGroup());
  }
  EXPECT_EQ(texts, QStringList({"&Off", "&2 x 2", "&3 x 3", "&4 x 4"}));

  const struct { int Id, Samples; } choices[] = {{2354, 2}, {2356, 3}, {2358, 4}, {2352, 1}};
  EXPECT_TRUE(Item(kCmSmoothingOff)->isChecked());
  for (const auto& choice : choices) {
    window.Command(choice.Id);
    EXPECT_EQ(window.Smoothing, choice.Samples);
    for (int id = 2352; id <= 2358; id += 2) EXPECT_EQ(Item(id)->isChecked(), id == choice.Id);
  }

  // Greyed while the samples are being drawn, whatever the renderer.
  EXPECT_TRUE(Item(kSmoothingPopup)->isEnabled());
  window.Command(kCmEdgeTrace);
  EXPECT_TRUE(Item(kSmoothingPopup)->isEnabled());
  window.Command(kCmEdgeTrace);
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  EXPECT_FALSE(Item(kSmoothingPopup)->isEnabled());
  window.Command(kCmCalculate);  // stop
  EXPECT_TRUE(Item(kSmoothingPopup)->isEnabled());
}

// Another smoothing is a new, cleared picture of the same size in the colours
// in force; the parameters, which files save, do not change.
TEST_F(SmoothingTest, ChoosingStartsAClearedPictureInTheColoursInForce) {
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.map")), Distinct()));
  window.LoadPaletteFrom(PathOf("colours.map"));
  const ParameterRecord before = window.Control.FractalParameters;
  window.Image->SetPixel(0, 0, 7);

  window.Command(SmoothingCommand(2));
  ASSERT_TRUE(window.Smooth);
  EXPECT_EQ(window.Smooth->Width(), 640);
  EXPECT_EQ(window.Smooth->Height(), 480);
  EXPECT_EQ(window.Smooth->SampleImage().Width(), 1280);
  EXPECT_EQ(window.Smooth->SampleImage().Height(), 960);
  EXPECT_EQ(window.Smooth->SampleImage().Table(), Distinct());
  const std::vector<uint8_t> samples = Pixels(window.Smooth->SampleImage());
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](uint8_t n) { return n == 255; }));
  const Rgb cleared = Distinct()[255];
  const std::vector<uint8_t> shown = Shown(*window.Smooth);
  for (std::size_t k = 0; k < shown.size(); k += 3) {
    ASSERT_EQ((Rgb{shown[k], shown[k + 1], shown[k + 2]}), cleared) << k;
  }
  EXPECT_EQ(window.Image->Width(), 640);
  EXPECT_EQ(window.Image->Table(), Distinct());
  EXPECT_EQ(OnScreen(window, 640, 480), shown);

  window.Smooth->SampleImage().SetPixel(0, 0, 7);
  window.Command(SmoothingCommand(2));  // the same choice keeps the picture
  EXPECT_EQ(window.Smooth->SampleImage().IndexAt(0, 0), 7);

  window.Command(kCmSmoothingOff);
  EXPECT_FALSE(window.Smooth);
  EXPECT_EQ(window.Image->IndexAt(0, 0), 255);
  EXPECT_EQ(window.Image->Table(), Distinct());
  EXPECT_TRUE(SameParameters(window.Control.FractalParameters, before));
  EXPECT_TRUE(errors.empty());
}

// The samples are the N-times indexed picture, blocks and edge trace included,
// and the window shows their average at 1:1.
TEST_F(SmoothingTest, CalculationShowsTheAverageOfTheNTimesPicture) {
  const struct {
    int Item, Samples;
    uint16_t EdgeTrace;
    uint8_t Horizontal, Vertical;
  } cases[] = {{2354, 2, 0, 1, 1}, {2356, 3, 0, 2, 3}, {2358, 4, 0, 1, 1}, {2354, 2, 1, 1, 1}};
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Samples);
    window.Command(c.Item);
    window.Control.EdgeTrace = c.EdgeTrace;
    window.Control.FractalParameters.HorizontalResolution = c.Horizontal;
    window.Control.FractalParameters.VerticalResolution = c.Vertical;
    window.Control.UpdateWorkParameters();
    Calculate(window);
    ASSERT_TRUE(window.Smooth);
    const IndexedImage& samples = window.Smooth->SampleImage();
    EXPECT_TRUE(Pixels(samples) == HeadlessPixels(window.Control.FractalParameters, 320 * c.Samples,
                                                  200 * c.Samples, c.EdgeTrace));
    const std::vector<uint8_t> shown = Shown(*window.Smooth);
    EXPECT_TRUE(shown == AveragedFrom(samples, c.Samples));
    EXPECT_TRUE(OnScreen(window, 320, 200) == shown);
    window.Command(kCmSmoothingOff);
  }
  EXPECT_TRUE(errors.empty());
}

// While it runs the picture grows on screen; a stop keeps what was drawn.
TEST_F(SmoothingTest, PictureGrowsDuringTheRunAndAStopKeepsIt) {
  window.Command(FixedImageSizeCommand(320, 200));
  window.Command(SmoothingCommand(2));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  const IndexedImage& samples = window.Smooth->SampleImage();
  window.Command(kCmCalculate);
  ASSERT_TRUE(WaitDuringTheRun(
      window, [&] { return samples.IndexAt(0, 9) != 255 || samples.IndexAt(1, 9) != 255; }));
  // Every sample delivered so far is averaged into the picture shown.
  EXPECT_TRUE(Shown(*window.Smooth) == AveragedFrom(samples, 2));
  window.Command(kCmCalculate);
  const std::vector<uint8_t> drawn = Pixels(samples);
  QTest::qWait(200);
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_TRUE(Pixels(samples) == drawn);  // nothing drawn after the stop
  EXPECT_TRUE(std::count(drawn.begin(), drawn.end(), uint8_t(255)) > 0);
  const std::vector<uint8_t> shown = Shown(*window.Smooth);
  EXPECT_TRUE(shown == AveragedFrom(samples, 2));
  EXPECT_TRUE(OnScreen(window, 320, 200) == shown);
}

// A colour change recolours the smooth picture at once from the kept samples,
// without calculating again.
TEST_F(SmoothingTest, ColourChangesRecolourFromTheKeptSamples) {
  window.Command(FixedImageSizeCommand(320, 200));
  window.Command(SmoothingCommand(3));
  Calculate(window);
  const IndexedImage& samples = window.Smooth->SampleImage();
  const std::vector<uint8_t> calculated = Pixels(samples);
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.map")), Distinct()));
  window.LoadPaletteFrom(PathOf("colours.map"));
  EXPECT_EQ(samples.Table(), Distinct());
  EXPECT_TRUE(Pixels(samples) == calculated);
  EXPECT_TRUE(Shown(*window.Smooth) == AveragedFrom(samples, 3));
  EXPECT_TRUE(OnScreen(window, 320, 200) == Shown(*window.Smooth));

  window.RunDialog = [](QDialog& dialog) {
    auto& editor = dynamic_cast<EditPaletteDialog&>(dialog);
    editor.SlotEdit(0).setText(QStringLiteral("250"));  // From, red
    editor.CmOk();
    return editor.result();
  };
  window.Command(kCmEditPalette);
  EXPECT_EQ(samples.Table(), GradientTable(ColorSettings));
  EXPECT_EQ(samples.Entry(1).Red, 250);
  EXPECT_TRUE(Pixels(samples) == calculated);
  EXPECT_TRUE(Shown(*window.Smooth) == AveragedFrom(samples, 3));
  EXPECT_TRUE(OnScreen(window, 320, 200) == Shown(*window.Smooth));
  EXPECT_EQ(window.Control.Calculating, 0);
  EXPECT_TRUE(errors.empty());
}

// The image size is the output size; sizes whose samples cannot be made are
// refused with a message, and the picture stays.
TEST_F(SmoothingTest, ImageSizesAreOutputSizes) {
  window.Command(SmoothingCommand(4));
  window.Command(FixedImageSizeCommand(320, 200));
  EXPECT_EQ(window.Image->Width(), 320);
  EXPECT_EQ(window.Smooth->Width(), 320);
  EXPECT_EQ(window.Smooth->SampleImage().Width(), 1280);
  EXPECT_EQ(window.Smooth->SampleImage().Height(), 800);

  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = 20000;
    height = 10;
    return true;
  };
  window.Command(kCmCustomImageSize);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("80000 * 40"))) << errors[0].toStdString();
  // The limit that refused it, and what it means at this smoothing.
  EXPECT_TRUE(errors[0].contains(QStringLiteral("at most 65535 samples a side")));
  EXPECT_TRUE(errors[0].contains(QStringLiteral("at most 16383 pixels wide and high")));
  EXPECT_EQ(window.ImageSizeCmd, 2101);
  EXPECT_EQ(window.Smooth->SampleImage().Width(), 1280);

  window.Command(kCmSmoothingOff);
  window.Command(kCmCustomImageSize);  // without smoothing the size can be made
  EXPECT_EQ(window.ImageSizeCmd, 2119);
  EXPECT_EQ(window.Image->Width(), 20000);
  window.Command(SmoothingCommand(4));  // and with it not
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[1].contains(QStringLiteral("80000 * 40"))) << errors[1].toStdString();
  EXPECT_EQ(window.Smoothing, 1);
  EXPECT_FALSE(window.Smooth);
  EXPECT_FALSE(Item(SmoothingCommand(4))->isChecked());
  EXPECT_TRUE(Item(kCmSmoothingOff)->isChecked());
}

// Red, green and blue of every pixel of a decoded picture, row after row.
std::vector<uint8_t> Decoded(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<uint8_t> bytes;
  for (int row = 0; row < rgb.height(); ++row)
    bytes.insert(bytes.end(), rgb.constScanLine(row), rgb.constScanLine(row) + rgb.width() * 3);
  return bytes;
}

// "Save Picture..." and "Copy to Clipboard" give the smooth picture, 24 bits a
// pixel, as Qt's own decoders read it.
TEST_F(SmoothingTest, SaveAndCopyGiveTheSmoothPicture) {
  window.Command(FixedImageSizeCommand(320, 200));
  window.Command(SmoothingCommand(2));
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.map")), Distinct()));
  window.LoadPaletteFrom(PathOf("colours.map"));
  Calculate(window);
  const std::vector<uint8_t> shown = Shown(*window.Smooth);
  const struct {
    const char* Name;
    int Filter;
    const char* Format;
  } cases[] = {{"smooth.png", 1, "PNG"}, {"smooth.bmp", 0, "BMP"}, {"plain", 1, "BMP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    pictureChosen = {PathOf(c.Name), c.Filter};
    window.Command(kCmSavePicture);
    QImage saved;
    ASSERT_TRUE(saved.load(PathOf(c.Name), c.Format));
    EXPECT_EQ(saved.size(), QSize(320, 200));
    EXPECT_FALSE(saved.hasAlphaChannel());
    EXPECT_TRUE(Decoded(saved) == shown);
  }

  window.Command(kCmCopyToClipboard);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
  ASSERT_GT(bmp.size(), 30);
  EXPECT_EQ(uint8_t(bmp[28]), 24);  // bits a pixel
  for (const char* type : {"image/bmp", "image/png"}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(Decoded(QImage::fromData(data->data(QString::fromLatin1(type)))) == shown);
  }
  window.Smooth->SampleImage().Clear();  // later drawing leaves the copy alone
  window.Smooth->UpdateAll();
  EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp")), bmp);
  EXPECT_TRUE(errors.empty());
}

// Values loaded during a run start it over on the same samples.
TEST_F(SmoothingTest, ValuesLoadedDuringARunStartItOver) {
  window.Command(FixedImageSizeCommand(320, 200));
  window.Command(SmoothingCommand(2));
  ParameterRecord next = window.Control.FractalParameters;
  next.RotateY = -20.0f;
  ASSERT_TRUE(SaveParameterFile(SystemPath(PathOf("next.VXN")), next));
  MakeSlow(window.Control.FractalParameters);
  window.Control.UpdateWorkParameters();
  window.Command(kCmCalculate);
  const IndexedImage& samples = window.Smooth->SampleImage();
  ASSERT_TRUE(WaitDuringTheRun(window, [&] { return samples.IndexAt(0, 0) != 255; }));
  window.LoadValuesFrom(PathOf("next.VXN"));
  ASSERT_TRUE(WaitUntilIdle(window));
  EXPECT_TRUE(Pixels(samples) == HeadlessPixels(next, 640, 400));
  EXPECT_TRUE(Shown(*window.Smooth) == AveragedFrom(samples, 2));
  EXPECT_TRUE(OnScreen(window, 320, 200) == Shown(*window.Smooth));
  EXPECT_TRUE(errors.empty());
}

// What vexalon-render --supersample writes for these values, size and palette into `out`.
std::string RenderedBy(const QStringList& arguments, const QString& out) {
  QProcess render;
  render.start(QStringLiteral(VEXALON_RENDER), arguments + QStringList{QStringLiteral("-o"), out});
  if (!render.waitForFinished(120000) || render.exitStatus() != QProcess::NormalExit ||
      render.exitCode() != 0) {
    ADD_FAILURE() << "vexalon-render " << arguments.join(' ').toStdString()
                  << " failed: " << render.readAllStandardError().toStdString();
    return {};
  }
  return ReadBytes(out);
}

// "Save Picture..." writes byte for byte what vexalon-render --supersample N
// writes for the same values, size and palette, also with blocks and with the
// edge trace.
TEST_F(SmoothingTest, SavedFileIsWhatVexalonRenderSupersampleWrites) {
  const struct {
    int Item, Samples;
    uint16_t EdgeTrace;
    uint8_t Horizontal, Vertical;
    bool Palette;
  } cases[] = {{2354, 2, 0, 1, 1, false},
               {2356, 3, 0, 3, 2, true},
               {2358, 4, 0, 1, 1, true},
               {2354, 2, 1, 1, 1, false}};
  ASSERT_TRUE(SavePaletteFile(SystemPath(PathOf("colours.map")), Distinct()));
  window.Command(FixedImageSizeCommand(320, 200));  // 320 x 200
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Samples << " x " << c.Samples << ", edge trace "
                                    << c.EdgeTrace << ", palette " << c.Palette);
    window.Command(c.Item);
    if (c.Palette) {
      window.LoadPaletteFrom(PathOf("colours.map"));
    } else {
      window.Command(FixedImageSizeCommand(320, 200));  // the gradient again
    }
    window.Control.EdgeTrace = c.EdgeTrace;
    window.Control.FractalParameters.HorizontalResolution = c.Horizontal;
    window.Control.FractalParameters.VerticalResolution = c.Vertical;
    window.Control.UpdateWorkParameters();
    ASSERT_TRUE(
        SaveParameterFile(SystemPath(PathOf("values.VXN")), window.Control.FractalParameters));
    Calculate(window);

    QStringList arguments = {QStringLiteral("--params"),      PathOf("values.VXN"),
                             QStringLiteral("--size"),        QStringLiteral("320x200"),
                             QStringLiteral("--supersample"), QString::number(c.Samples)};
    if (c.Palette) arguments << QStringLiteral("--palette") << PathOf("colours.map");
    if (c.EdgeTrace) arguments << QStringLiteral("--edge-trace");
    for (const char* ending : {".png", ".bmp"}) {
      SCOPED_TRACE(ending);
      const std::string reference =
          RenderedBy(arguments, PathOf("reference") + QString::fromLatin1(ending));
      ASSERT_FALSE(reference.empty());
      pictureChosen = {PathOf("saved") + QString::fromLatin1(ending), 0};
      window.Command(kCmSavePicture);
      EXPECT_TRUE(ReadBytes(pictureChosen.Path) == reference);
    }
    window.Control.EdgeTrace = 0;
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vexalon
