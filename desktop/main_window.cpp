// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <new>
#include <stdexcept>

#include "desktop/animation_dialog.h"
#include "desktop/clipboard_copy.h"
#include "desktop/command_ids.h"
#include "desktop/custom_size_dialog.h"
#include "desktop/drop_handler.h"
#include "desktop/file_dialogs.h"
#include "desktop/help_window.h"
#include "desktop/menu_builder.h"
#include "desktop/turn_gestures.h"
#include "image/color_settings.h"
#include "resources/menu_resource.h"

namespace vexalon {

namespace {

const char kCaption[] = "Vexalon v1.2b";

}  // namespace

VexalonWindow::VexalonWindow()
    : scroll_(new QScrollArea(this)), view_(new ImageView), surface_(*view_) {
  connect(&calculation_, &CalculationThread::PixelsDrawn, this,
          [this](const DrawnPixels& pixels) { ShowDrawn(pixels); });
  connect(&calculation_, &CalculationThread::LitDrawnReady, this,
          [this](const LitDrawn& drawn) { ShowLitDrawn(drawn); });
  connect(&calculation_, &CalculationThread::RunEnded, this, [this](RunEnd end) { RunEnded(end); });
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(QIcon(QStringLiteral(":/icons/vexalon.xpm")));
  SetUpScrollArea();
  SetDefaultColors(ColorSettings);

  AskYesNo = [this](const QString& caption, const QString& text) {
    // Yes and No alone, without an icon; Yes is the default.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    return RunDialog(box) == QMessageBox::Yes;
  };
  ShowError = [this](const QString& text) {
    QMessageBox::warning(this, QString::fromUtf8(kCaption), text);
  };
  RunCustomSizeDialog = [this](uint16_t& width, uint16_t& height) {
    CustomSizeDialog dialog(this, width, height);
    if (dialog.exec() != QDialog::Accepted) return false;
    width = dialog.Width();
    height = dialog.Height();
    return true;
  };

  RunDialog = [](QDialog& dialog) { return dialog.exec(); };
  ChooseFileToOpen = [this](const QStringList& filters) {
    return AskForFileInItsFolder(false, filters);
  };
  ChooseFileToSave = [this](const QStringList& filters) {
    return AskForFileInItsFolder(true, filters);
  };
  ChoosePictureFile = [this](const QStringList& filters) {
    return AskForPictureInItsFolder(filters);
  };
  AskSaveKeys = [this](const QString& text) {
    return QMessageBox::question(this, QString::fromUtf8(kCaption), text,
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Save);
  };
  settings_ = std::make_unique<WindowSettings>();
  setAcceptDrops(true);
  new DropHandler(*this);  // a child: ends with the window

  menu_ = std::make_unique<MenuBuilder>(
      *menuBar(), kMainMenuResource, [this](int id) { Command(id); },
      [this] { return CurrentEnablerState(); });

  status_ = std::make_unique<StatusLine>(*statusBar());
  SetUpNavigation();
  SetUpTurning();   // after the navigation: its gestures see the mouse first
  SetUpLighting();  // after the turning: the light's gestures see the mouse before it
  SetUpAnimation();
  SetUpShortcuts();
  SetUpDisplayScale();
  CmImageSize(2109);  // the first image: 640 x 480
  status_->ShowView(Control.WorkParameters, Smoothing);
}

VexalonWindow::~VexalonWindow() = default;

QSize VexalonWindow::ClientSize() const {
  return scroll_->size();  // frameless: all of it shows the picture when no scroll bar is needed
}

EnablerState VexalonWindow::CurrentEnablerState() const {
  EnablerState s;
  s.Calculating = Control.Calculating;
  s.EdgeTrace = Control.EdgeTrace;
  s.MinSubdivision = Control.MinSubdivision;
  s.HorizontalResolution = Control.FractalParameters.HorizontalResolution;
  s.VerticalResolution = Control.FractalParameters.VerticalResolution;
  s.Smoothing = Smoothing;
  s.ImageSizeCmd = ImageSizeCmd;
  s.ClientWidth = ClientSize().width();
  s.ClientHeight = ClientSize().height();
  s.CanUndo = history_.CanUndo();
  s.CanRedo = history_.CanRedo();
  s.DisplayScale = displayScale_;
  s.Lit = LitInForce();
  for (const QString& path : recent_.Paths()) {
    s.RecentFiles.push_back(QDir::toNativeSeparators(path).toStdString());
  }
  return s;
}

void VexalonWindow::Command(int id) {
  if (id == kCmCalculate) return CmCalculate();
  if (id == kCmEdgeTrace) return CmEdgeTrace();
  if (id >= kCmMinSubdivision1 && id <= kCmMinSubdivision5 && id % 2 == 0) {
    return CmMinSubdivision((id - kCmMinSubdivision1) / 2 + 1);
  }
  if (id >= kCmHorizontalFirst && id <= kCmHorizontalLast && id % 2 == 0) {
    return CmHorizontalBlock(kBlockSizes[(id - kCmHorizontalFirst) / 2]);
  }
  if (id >= kCmVerticalFirst && id <= kCmVerticalLast && id % 2 == 0) {
    return CmVerticalBlock(kBlockSizes[(id - kCmVerticalFirst) / 2]);
  }
  if (IsFixedImageSizeCommand(id)) return CmImageSize(id);
  if (id >= kCmSmoothingOff && id <= kCmSmoothingLast && id % 2 == 0) {
    return CmSmoothing(kSmoothingFactors[(id - kCmSmoothingOff) / 2]);
  }
  if (id == kCmWindowImageSize) return CmWindowImageSize();
  if (id == kCmCustomImageSize) return CmCustomImageSize();
  if (id == kCmCopyToClipboard) return CmCopyToClipboard();
  if (id == kCmHelp) return CmHelp();
  if (id == kCmEditPalette) return CmEditPalette();
  if (id == kCmLoadPalette) return CmLoadPalette();
  if (id == kCmSavePalette) return CmSavePalette();
  if (id == kCmInitValues) return CmInitValues();
  if (id == kCmLoadValues) return CmLoadValues();
  if (id == kCmSaveValues) return CmSaveValues();
  if (id == kCmSavePicture) return CmSavePicture();
  if (id == kCmUndo) return CmUndo();
  if (id == kCmRedo) return CmRedo();
  if (id == kCmAddKeyframe) return CmAddKeyframe();
  if (id == kCmAnimation) return CmAnimation();
  if (id == kCmExportMesh) return CmExportMesh();
  if (id >= kCmRecentFileFirst && id <= kCmRecentFileLast && id % 2 == 0) {
    return CmRecentFile((id - kCmRecentFileFirst) / 2);
  }
  if (id >= kCmExampleFirst && id <= kCmExampleLast && id % 2 == 0) return CmExample(id);
  if (id >= kCmDisplayScaleFirst && id <= kCmDisplayScaleLast && id % 2 == 0) {
    return CmDisplayScale(kDisplayScales[(id - kCmDisplayScaleFirst) / 2]);
  }
  if (id == kCmLargerScale) return CmLargerScale();
  if (id == kCmLitRenderer) return CmLitRenderer();
  if (id == kCmLighting) return CmLighting();
  if (id == kCmSmallerScale) return CmSmallerScale();
  if (id == kCmExit) {
    close();
    return;
  }
}

void VexalonWindow::CmCalculate() {
  if (Control.Calculating) return StopCalculation();
  StartCalculation();
}

void VexalonWindow::RestartIfCalculating(bool wasCalculating) {
  if (Control.Calculating || wasCalculating) StartCalculation();
}

void VexalonWindow::StartCalculation() {
  if (LitInForce()) {
    return StartLitCalculation(Control.DraftBlockSize > 0 ? LitRequest::Mode::DraftOnly
                                                          : LitRequest::Mode::DraftFirst);
  }
  LearnDraftSpeed();  // from a draft cut short by this run
  ShowClassicPicture();
  runLit_ = false;
  Control.Calculating = 1;
  runDraftBlock_ = Control.DraftBlockSize;
  runDrawn_ = 0;
  runSeconds_ = 0.0;
  CalculationRequest request;
  request.Settings = Control;
  if (runDraftBlock_ > 0) {
    // A draft is drawn off screen, one sample a pixel whatever the smoothing, and swapped in
    // whole (ShowDraft): the picture on the screen stays until the next one is complete.
    request.Width = Image->Width();
    request.Height = Image->Height();
    request.Table = Image->Table();
    request.WholeAtTheEnd = true;
  } else {
    // After drafts the full picture grows over the last of them, never over a blank one.
    if (draftShown_) view_->SetUnderlay(view_->ShownPicture());
    ShowFullPicture();
    IndexedImage& drawn = DrawnImage();
    drawn.Clear();
    if (Smooth) Smooth->UpdateAll();
    view_->update();
    request.Width = drawn.Width();
    request.Height = drawn.Height();
    request.Table = drawn.Table();
  }
  status_->RunStarted(int64_t(request.Width) * request.Height,  // in samples, as drawn
                      runDraftBlock_);
  status_->ShowView(Control.WorkParameters, Smoothing);
  UpdateShortcutItems();
  calculation_.Start(request);
}

void VexalonWindow::ShowDraft(const DrawnPixels& pixels) {
  PutPixels(*Image, pixels);
  view_->SetSmoothPicture(nullptr);  // the draft's pixels are the image's own
  view_->ClearUnderlay();
  view_->update();
  draftShown_ = true;
  ++draftsShown_;
}

void VexalonWindow::ShowFullPicture() {
  if (!draftShown_) return;
  draftShown_ = false;
  view_->SetSmoothPicture(Smooth.get());
  view_->update();
}

void VexalonWindow::StopCalculation() {
  calculation_.Stop();
  lightingPending_ = false;
  Control.Calculating = 0;
  Control.UpdateWorkParameters();
  // What was drawn shows as it is, the rest cleared.
  if (runDraftBlock_ == 0) view_->ClearUnderlay();
  ReportRunEnd(false);
}

void VexalonWindow::ShowDrawn(const DrawnPixels& pixels) {
  runDrawn_ = pixels.Drawn;
  runSeconds_ = pixels.Seconds;
  if (runDraftBlock_ > 0) return ShowDraft(pixels);
  surface_.Show(pixels);
  status_->Progress(runDrawn_);
}

void VexalonWindow::RunEnded(RunEnd end) {
  Control.Calculating = 0;
  Control.UpdateWorkParameters();
  if (end == RunEnd::OutOfMemory) {
    // What the run drew so far stays.
    ShowError(QStringLiteral("There is not enough memory to calculate an image of %1 * %2 pixels.")
                  .arg(Image->Width())
                  .arg(Image->Height()));
  }
  const bool draft = runDraftBlock_ > 0;
  if (!draft) view_->ClearUnderlay();
  ReportRunEnd(end == RunEnd::Finished);
  // The drag's next draft, once this one is on the screen.
  if (draft && turning_) ScheduleTurn();
  if (draft) ContinueLiveLighting();
}

void VexalonWindow::LearnDraftSpeed() {
  const int block = runDraftBlock_;
  runDraftBlock_ = 0;
  const double share = status_->Share(runDrawn_);
  // Too little drawn to tell the speed; a run that drew nothing says nothing.
  if (block == 0 || share < 0.1) return;
  if (int* learnt = DraftBlockToLearn()) *learnt = NextDraftBlockSize(block, runSeconds_ / share);
}

void VexalonWindow::ReportRunEnd(bool finished) {
  LearnDraftSpeed();
  status_->RunEnded(finished, Image->Width(), Image->Height(), runDrawn_);
  UpdateShortcutItems();
}

void VexalonWindow::CmEdgeTrace() {
  Control.EdgeTrace = Control.EdgeTrace ? 0 : 1;
}

void VexalonWindow::CmMinSubdivision(int value) {
  Control.MinSubdivision = static_cast<uint16_t>(value);
}

void VexalonWindow::CmHorizontalBlock(int value) {
  Control.FractalParameters.HorizontalResolution = static_cast<uint8_t>(value);
  Control.UpdateWorkParameters();
}

void VexalonWindow::CmVerticalBlock(int value) {
  Control.FractalParameters.VerticalResolution = static_cast<uint8_t>(value);
  Control.UpdateWorkParameters();
}

void VexalonWindow::CmImageSize(int id) {
  for (const FixedImageSize& size : kFixedImageSizes) {
    if (size.Command == id && RecreateImage(size.Width, size.Height)) ImageSizeCmd = uint16_t(id);
  }
}

bool VexalonWindow::UseImageSize(int width, int height) {
  if (Control.Calculating) return false;  // as the ImageSize items are greyed
  if (const int fixed = FixedImageSizeCommand(width, height)) {
    CmImageSize(fixed);
    return ImageSizeCmd == fixed;
  }
  if (!RecreateImage(width, height)) return false;
  ImageSizeCmd = kCmCustomImageSize;
  return true;
}

void VexalonWindow::CmWindowImageSize() {
  ImageSizeCmd = kCmWindowImageSize;
  const QSize client = ClientSize();
  // An empty client area (minimised) keeps the current image.
  if (client.width() > 0 && client.height() > 0) RecreateImage(client.width(), client.height());
}

void VexalonWindow::CmCustomImageSize() {
  uint16_t width = uint16_t(Image->Width()), height = uint16_t(Image->Height());
  if (!RunCustomSizeDialog(width, height)) return;
  if (RecreateImage(width, height)) ImageSizeCmd = kCmCustomImageSize;
}

bool VexalonWindow::RecreateImage(int width, int height) {
  std::unique_ptr<IndexedImage> image;
  std::unique_ptr<SmoothPicture> smooth;
  if (!MakePictures(width, height, Smoothing, GradientTable(ColorSettings), image, smooth)) {
    return false;
  }
  if (Image) {
    // A draft of a larger picture takes about as much longer as it has more pixels: its first
    // draft is coarser at once (a smaller one's drafts get finer as they are learnt).
    const double more = double(width) * height / (double(Image->Width()) * Image->Height());
    if (more > 1) {
      draftBlock_ = std::max(draftBlock_, NextDraftBlockSize(draftBlock_, kDraftSeconds * more));
    }
  }
  ShowPictures(std::move(image), std::move(smooth));
  // The screen shows what the image holds: the old picture is gone.
  view_->update();
  status_->NotCalculated(width, height);
  if (animation_) animation_->ImageSizeChanged();
  return true;
}

// Another smoothing starts a new, cleared picture of the same size; the colours
// in force, a loaded palette too, stay.
void VexalonWindow::CmSmoothing(int samples) {
  // The menu greys the choice during a run: the run draws into the samples.
  if (samples == Smoothing || Control.Calculating) return;
  std::unique_ptr<IndexedImage> image;
  std::unique_ptr<SmoothPicture> smooth;
  if (!MakePictures(Image->Width(), Image->Height(), samples, Image->Table(), image, smooth)) {
    return;
  }
  Smoothing = samples;
  ShowPictures(std::move(image), std::move(smooth));
  view_->update();
  status_->NotCalculated(Image->Width(), Image->Height());
  status_->ShowView(Control.WorkParameters, Smoothing);
}

bool VexalonWindow::MakePictures(int width, int height, int smoothing, const ColorTable& table,
                                 std::unique_ptr<IndexedImage>& image,
                                 std::unique_ptr<SmoothPicture>& smooth) {
  // "an image of 640 * 480 pixels", or "a smooth picture of 640 * 480 pixels (1280 * 960 samples)"
  const QString picture =
      smoothing > 1 ? QStringLiteral("a smooth picture of %1 * %2 pixels (%3 * %4 samples)")
                          .arg(width)
                          .arg(height)
                          .arg(qint64(width) * smoothing)
                          .arg(qint64(height) * smoothing)
                    : QStringLiteral("an image of %1 * %2 pixels").arg(width).arg(height);
  QString problem;
  try {
    image = std::make_unique<IndexedImage>(width, height);
    image->SetTable(table);
    if (smoothing > 1) smooth = std::make_unique<SmoothPicture>(width, height, smoothing, table);
    return true;
  } catch (const std::bad_alloc&) {
    problem = QStringLiteral("There is not enough memory for %1.").arg(picture);
  } catch (const std::invalid_argument&) {
    // The limit that refused it, in the user's terms.
    const int most = IndexedImage::kMaxSide;
    const QString limit =
        smoothing > 1 ? QStringLiteral(
                            "at most %1 samples a side can be calculated, so at %2 x %2 an "
                            "image may be at most %3 pixels wide and high")
                            .arg(most)
                            .arg(smoothing)
                            .arg(most / smoothing)
                      : QStringLiteral("an image is 1 to %1 pixels wide and high").arg(most);
    problem = QStringLiteral("%1%2 cannot be made: %3.")
                  .arg(picture.left(1).toUpper(), picture.mid(1), limit);
  }
  ShowError(problem + QStringLiteral(" The image stays as it was."));
  image.reset();
  smooth.reset();
  return false;
}

void VexalonWindow::ShowPictures(std::unique_ptr<IndexedImage> image,
                                 std::unique_ptr<SmoothPicture> smooth) {
  // A run draws the old pictures' size: it ends before they go.
  if (Control.Calculating) StopCalculation();
  // The view lets go of the old pictures before they are freed.
  view_->SetImage(image.get());
  view_->SetSmoothPicture(smooth.get());
  view_->ClearUnderlay();
  DropLitPicture();
  draftShown_ = false;
  if (smooth) {
    surface_.SetSmoothPicture(smooth.get());
  } else {
    surface_.SetImage(image.get());
  }
  Image = std::move(image);
  Smooth = std::move(smooth);
  ApplyDisplayScale();
}

void VexalonWindow::ColoursChanged() {
  if (Smooth) Smooth->Recolour(Image->Table());
  calculation_.SetColours(Image->Table());
  view_->update();
  if (ShowsLitPicture()) RecolourLitPicture();
}

void VexalonWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  QueueSizeQuestion();
}

void VexalonWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // An iconified X11 window keeps its size, so minimising and restoring send no
  // resize: they ask here. Maximising and its undoing resize the window.
  const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  if ((old ^ windowState()) & Qt::WindowMinimized) QueueSizeQuestion();
}

void VexalonWindow::QueueSizeQuestion() {
  if (ImageSizeCmd != kCmWindowImageSize || Control.Calculating) return;
  // One question for a burst of changes (a live resize sends dozens of resizes,
  // a minimise may come with a resize); one that is open covers the changes made
  // while it is, since Yes takes the size at the answer.
  if (sizeQuestionQueued_ || askingSize_) return;
  sizeQuestionQueued_ = true;
  QTimer::singleShot(0, this, [this] { EvSize(); });
}

void VexalonWindow::EvSize() {
  sizeQuestionQueued_ = false;
  if (ImageSizeCmd != kCmWindowImageSize || Control.Calculating || closing_) return;
  askingSize_ = true;
  const bool yes = AskYesNo(QStringLiteral("EV_WM_SIZE"),
                            QStringLiteral("       You changed Window-size.\n"
                                           "Do you want to adjust Image-size, too ?"));
  askingSize_ = false;
  if (!yes) return;
  const QSize client = ClientSize();
  // An empty client area (minimised) or one of the image's size keeps the picture.
  if (client.isEmpty() || client == QSize(Image->Width(), Image->Height())) return;
  RecreateImage(client.width(), client.height());
}

void VexalonWindow::CmCopyToClipboard() {
  if (ShowsLitPicture()) return CopyLitPicture();
  QApplication::clipboard()->setMimeData(Smooth ? MakeImageMimeData(*Smooth)
                                                : MakeImageMimeData(*Image));
}

void VexalonWindow::CmHelp() {
  ShowHelpContents();
}

void VexalonWindow::closeEvent(QCloseEvent* event) {
  if (!ReadyToClose()) return event->ignore();
  RememberSettings();
  // A running calculation ends at its next poll; the program ends after it, once the
  // calculation thread has let it go (~CalculationThread).
  closing_ = true;
  if (Control.Calculating) StopCalculation();
  event->accept();
}

void VexalonWindow::keyPressEvent(QKeyEvent* event) {
  if (TurnForKey(*event)) return event->accept();
  QMainWindow::keyPressEvent(event);
}

}  // namespace vexalon
