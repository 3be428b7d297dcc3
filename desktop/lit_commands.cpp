// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer in the window: choosing it, its Lighting dialog, its pictures drawn on the
// calculation thread and shown, recoloured, copied and saved, and the light point moved by hand.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#include "desktop/clipboard_copy.h"
#include "desktop/command_ids.h"
#include "desktop/file_dialogs.h"
#include "desktop/help_window.h"
#include "desktop/light_gestures.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"
#include "dialogs/lighting_dialog.h"
#include "image/picture_file.h"
#include "jobs/output_formats.h"
#include "jobs/picture_file_sink.h"
#include "view/light_moves.h"
#include "view/view_turning.h"

namespace vexalon {

namespace {

// Rows of the passes handed to a file at a time when a lit picture is saved.
constexpr int kSaveBandRows = 64;

bool SameLitPicture(const LitRequest& a, const LitRequest& b) {
  return SameParameters(a.Fractal, b.Fractal) && SameParameters(a.Work, b.Work) &&
         SameLighting(a.Lighting, b.Lighting) && a.Table == b.Table && a.Width == b.Width &&
         a.Height == b.Height && a.Samples == b.Samples;
}

// The render path's settings of a lit picture drawn in the window: what vexalon-render makes
// of its values at its size, with --supersample N for Smoothing N x N.
RenderSettings LitSettingsOf(const LitRequest& request) {
  RenderSettings settings;
  settings.Scene = {request.Work, request.Lighting};
  settings.Scene.Lighting.Renderer = RendererKind::Lit;
  settings.Width = request.Width;
  settings.Height = request.Height;
  settings.Samples = request.Samples > 1 ? request.Samples : 0;
  settings.Table = request.Table;
  return settings;
}

}  // namespace

void VexalonWindow::SetUpLighting() {
  new LightGestures(  // owned by the view
      *view_, [this] { return Image ? QSize(Image->Width(), Image->Height()) : QSize(); },
      [this] { BeginLightMove(); }, [this](QPoint moved) { TurnTo(moved); },
      [this](QPoint moved) { EndTurn(moved); },
      [this](int notches, bool fine) { MoveLightInDepth(notches, fine); });
  if (QAction* lit = menu_->Action(kCmLitRenderer)) {
    lit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_L)});
  }
  if (QAction* lighting = menu_->Action(kCmLighting)) {
    lighting->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)});
  }
}

void VexalonWindow::CmLitRenderer() {
  const SceneRecord before = CurrentScene();
  Lighting.Renderer = LitInForce() ? RendererKind::Classic : RendererKind::Lit;
  RecordStep(before);
  LightingChanged();
  // The picture of the renderer chosen, at once; a running calculation starts over with it.
  StartCalculation();
}

void VexalonWindow::CmLighting() {
  if (!lighting_) {
    lighting_ = new LightingDialog(this);
    lighting_->OnChange = [this](const LightingRecord& next, bool live) {
      ChangeLighting(next, live);
    };
    lighting_->OnHelp = [this] { ShowHelpContext(kLightingHelpContext, lighting_); };
    lighting_->SetLighting(Lighting);
    lighting_->adjustSize();
    // Beside the window where the screen has room, so that the picture stays in sight.
    if (const QScreen* screen = this->screen()) {
      const QRect place = HelpWindowPlace(lighting_->frameGeometry().size(), frameGeometry(),
                                          screen->availableGeometry());
      lighting_->move(place.topLeft());
    }
  }
  lighting_->SetLighting(Lighting);
  lighting_->show();
  lighting_->raise();
  lighting_->activateWindow();
}

void VexalonWindow::LightingChanged() {
  if (lighting_) lighting_->SetLighting(Lighting);
}

void VexalonWindow::ChangeLighting(const LightingRecord& changed, bool live) {
  LightingRecord next = changed;
  next.Renderer = Lighting.Renderer;  // the menu's choice, not the dialog's
  if (live) {
    if (!lightingDrag_) {
      lightingDrag_ = true;
      lightingDragStart_ = CurrentScene();
    }
    Lighting = next;
    if (!LitInForce()) return;
    // Each draft is drawn to its end before the next begins (its end asks for the next).
    if (Control.Calculating && runDraftBlock_ > 0) {
      lightingPending_ = true;
      return;
    }
    return StartLitCalculation(LitRequest::Mode::DraftOnly);
  }
  const bool dragged = lightingDrag_;
  const SceneRecord before = dragged ? lightingDragStart_ : CurrentScene();
  lightingDrag_ = lightingPending_ = false;
  Lighting = next;
  const bool changedScene = !SameScene(before, CurrentScene());
  // The whole drag is one step; a drag back to where it began leaves none, but its drafts
  // are replaced by the picture all the same.
  if (changedScene) RecordStep(before);
  if (LitInForce() && (changedScene || dragged)) StartLitCalculation(LitRequest::Mode::DraftFirst);
}

void VexalonWindow::ContinueLiveLighting() {
  if (!lightingDrag_ || !lightingPending_) return;
  lightingPending_ = false;
  StartLitCalculation(LitRequest::Mode::DraftOnly);
}

void VexalonWindow::StartLitCalculation(LitRequest::Mode mode) {
  auto request = std::make_shared<LitRequest>();
  request->Fractal = Control.FractalParameters;
  request->Work = Control.WorkParameters;
  request->Lighting = Lighting;
  request->Table = Image->Table();
  request->Width = Image->Width();
  request->Height = Image->Height();
  request->Samples = Smoothing;
  request->How = mode;
  // After a complete draft of these very values the full picture grows over it at once.
  if (mode == LitRequest::Mode::DraftFirst && litDraftDone_ &&
      SameLitPicture(*litDraftDone_, *request))
    request->How = LitRequest::Mode::Full;
  StartLitRun(std::move(request));
}

void VexalonWindow::RecolourLitPicture() {
  if (!litShown_) return;
  auto request = std::make_shared<LitRequest>(*litShown_);
  request->Table = Image->Table();
  request->How = LitRequest::Mode::Full;
  StartLitRun(std::move(request));
}

void VexalonWindow::StartLitRun(std::shared_ptr<LitRequest> request) {
  LearnDraftSpeed();  // from a draft cut short by this run
  request->SurfaceDraftBlock = litDraftBlocks_[int(LitDraft::Surface)];
  request->LightDraftBlock = litDraftBlocks_[int(LitDraft::Light)];
  const int width = request->Width, height = request->Height;
  if (!ShowsLitPicture() || !litScreen_.IsFor(width, height)) {
    // The classic picture on the screen shows until the lit one is drawn over it.
    view_->SetUnderlay(view_->ShownPicture());
    const Rgb cleared = Image->Entry(255);
    litScreen_.Reset(width, height, qRgb(cleared.Red, cleared.Green, cleared.Blue));
    view_->SetLitPicture(&litScreen_.Picture());
    view_->update();
  }
  Control.Calculating = 1;
  runLit_ = true;
  runLitDraft_ = LitDraft::None;
  const bool draftOnly = request->How == LitRequest::Mode::DraftOnly;
  runDraftBlock_ = draftOnly ? request->SurfaceDraftBlock : 0;
  runDrawn_ = 0;
  runSeconds_ = 0.0;
  litShown_ = request;
  status_->RunStarted(int64_t(width) * height, runDraftBlock_);
  status_->ShowView(Control.WorkParameters, Smoothing);
  UpdateShortcutItems();
  CalculationRequest job;
  job.Settings = Control;
  job.Width = width;
  job.Height = height;
  job.Lit = std::move(request);
  calculation_.Start(job);
}

void VexalonWindow::ShowLitDrawn(const LitDrawn& drawn) {
  if (!drawn.Tiles.empty()) {
    const QRect part = litScreen_.Show(drawn.Tiles);
    view_->Uncover(part);
    view_->UpdatePicture(part);
  }
  const bool draftOnly = runDraftBlock_ > 0;
  if (drawn.Draft != LitDraft::None) {
    runLitDraft_ = drawn.Draft;
    if (draftOnly) runDraftBlock_ = drawn.DraftBlock;
    if (!drawn.Tiles.empty()) {
      // The draft is complete: it replaces whatever the screen showed before.
      view_->ClearUnderlay();
      litDraftDone_ = litShown_;
      ++draftsShown_;
      // A draft run teaches its block size at its end (LearnDraftSpeed); one before a full
      // picture does so here.
      if (!draftOnly && drawn.Seconds > 0) {
        int& learnt = litDraftBlocks_[int(drawn.Draft)];
        learnt = NextDraftBlockSize(drawn.DraftBlock, drawn.Seconds);
      }
    }
  }
  // The status bar follows the draft of a draft run, the full picture of the others.
  if (draftOnly && drawn.Draft == LitDraft::None) status_->RunIsFull();
  if (draftOnly || drawn.Draft == LitDraft::None) {
    runDrawn_ = drawn.Drawn;
    runSeconds_ = drawn.Seconds;
    status_->Progress(runDrawn_);
  }
}

int* VexalonWindow::DraftBlockToLearn() {
  if (!runLit_) return &draftBlock_;
  if (runLitDraft_ == LitDraft::None) return nullptr;  // the run only shaded its picture again
  return &litDraftBlocks_[int(runLitDraft_)];
}

void VexalonWindow::ShowClassicPicture() {
  if (!ShowsLitPicture()) return;
  // The lit picture shows until the classic one is drawn over it.
  view_->SetUnderlay(view_->ShownPicture());
  view_->SetLitPicture(nullptr);
  view_->update();
}

void VexalonWindow::DropLitPicture() {
  view_->SetLitPicture(nullptr);
  litShown_.reset();
  litDraftDone_.reset();
}

void VexalonWindow::BeginLightMove() {
  BeginTurn();
  lightDrag_ = true;
  ShowLightPosition(turnStart_);
}

ParameterRecord VexalonWindow::DragTarget(QPoint moved) const {
  const int width = Image->Width(), height = Image->Height();
  return lightDrag_ ? MoveLightByDrag(turnStart_, width, height, moved.x(), moved.y())
                    : TurnByDrag(turnStart_, width, height, moved.x(), moved.y());
}

void VexalonWindow::MoveLightInDepth(int notches, bool fine) {
  if (turning_ || notches == 0) return;
  const double step = (fine ? kLightDepthFineNotch : kLightDepthNotch) * (notches > 0 ? 1 : -1);
  ParameterRecord next = Control.FractalParameters;
  for (int n = 0; n < std::abs(notches); ++n) {
    const ParameterRecord after = vexalon::MoveLightInDepth(next, step);
    history_.Record(next, after);  // each notch a step of its own
    next = after;
  }
  if (SameParameters(next, Control.FractalParameters)) return;
  ShowLightPosition(next);
  ShowParameters(next);
}

void VexalonWindow::ShowLightPosition(const ParameterRecord& record) {
  status_->ShowLight(record);
}

void VexalonWindow::CopyLitPicture() {
  const bool transparent = litScreen_.Transparent();
  const TrueColourImage opaque = litScreen_.Colours(false);
  if (!transparent) {
    QApplication::clipboard()->setMimeData(MakeImageMimeData(opaque));
    return;
  }
  const TrueColourImage withAlpha = litScreen_.Colours(true);
  QApplication::clipboard()->setMimeData(MakeImageMimeData(opaque, &withAlpha));
}

void VexalonWindow::SaveLitPicture() {
  QStringList filters;
  for (const PictureFormatEntry& entry : PictureFormats()) {
    filters << QString::fromUtf8(entry.DialogFilter);
  }
  filters << QStringLiteral("OpenEXR passes (*.exr)");
  const ChosenFile chosen = ChoosePictureFile(filters);
  if (chosen.Path.isEmpty() || !litShown_) return;
  const std::string path = SystemPath(chosen.Path);
  OutputFormat format;
  std::string error;
  // A name whose ending is no picture's is written in the chosen filter's format.
  if (!OutputFormatOf(path, format, error) || format.Kind == OutputKind::Mesh) {
    const QString ending = FilterSuffix(filters.value(chosen.Filter));
    if (!OutputFormatOf("picture." + ending.toStdString(), format, error))
      OutputFormatOf("picture.png", format, error);
  }
  const RenderSettings settings = LitSettingsOf(*litShown_);
  const QString notSaved = QStringLiteral("\nThe picture was not saved.");
  if (!OutputTakes(format, settings, error)) {
    // The one picture format a lit picture may not take: BMP has no transparency.
    ShowError(QStringLiteral("A BMP file cannot hold the transparent background of this "
                             "picture. Save it as a PNG or OpenEXR file, or choose another "
                             "background in the Lighting dialog.") +
              notSaved);
    return;
  }
  PictureFileSink file(path, format);
  IoResult result = file.Begin(settings, 0);
  if (result) {
    const int height = litScreen_.Picture().height();
    for (int top = 0; top < height; top += kSaveBandRows) {
      file.TakeLit(litScreen_.Band(top, std::min(kSaveBandRows, height - top)));
    }
    result = file.Finish();
  }
  if (!result) ShowError(FailureText(result) + notSaved);
}

}  // namespace vexalon
