// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QKeySequence>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"
#include "desktop/zoom_gestures.h"

namespace vexalon {

namespace {

const char kZoomLimitText[] =
    "The zoom limit is reached: the view cannot be made any smaller or larger.";

}  // namespace

void VexalonWindow::SetUpNavigation() {
  new ZoomGestures(  // owned by the view
      *view_, [this] { return Image ? QSize(Image->Width(), Image->Height()) : QSize(); },
      [this](const PictureRectangle& rectangle) { ZoomTo(rectangle); });
  if (QAction* undo = menu_->Action(kCmUndo)) {
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
  }
  if (QAction* redo = menu_->Action(kCmRedo)) {
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  }
  UpdateHistoryItems();
}

void VexalonWindow::UpdateHistoryItems() {
  // The shortcuts work without the menu opening: their items follow the
  // history at once.
  const EnablerState state = CurrentEnablerState();
  for (int id : {int(kCmUndo), int(kCmRedo)}) {
    if (QAction* action = menu_->Action(id)) action->setEnabled(EnableCommand(id, state).Enabled);
  }
}

void VexalonWindow::RecordStep(const ParameterRecord& before) {
  RecordStep(SceneRecord{before, Lighting});
}

void VexalonWindow::RecordStep(const SceneRecord& before) {
  history_.Record(before, CurrentScene());
  UpdateHistoryItems();
  // Between runs the picture on screen is that of the values before.
  if (Control.Calculating || SameScene(before, CurrentScene())) return;
  status_->NotCalculated(Image->Width(), Image->Height());
  status_->ShowView(Control.FractalParameters, Smoothing);
}

void VexalonWindow::ShowParameters(const ParameterRecord& next) {
  Control.FractalParameters = next;
  Control.UpdateWorkParameters();
  UpdateHistoryItems();
  if (Control.Calculating) {
    RestartIfCalculating();
  } else {
    CmCalculate();
  }
}

void VexalonWindow::ShowScene(const SceneRecord& next) {
  Lighting = next.Lighting;
  LightingChanged();
  ShowParameters(next.Fractal);
}

void VexalonWindow::ZoomTo(const PictureRectangle& rectangle) {
  const std::optional<ParameterRecord> next =
      ZoomToRectangle(Control.FractalParameters, Image->Width(), Image->Height(), rectangle);
  if (!next || SameParameters(*next, Control.FractalParameters)) {
    ShowError(QString::fromUtf8(kZoomLimitText));
    return;
  }
  history_.Record(Control.FractalParameters, *next);
  ShowParameters(*next);
}

void VexalonWindow::CmUndo() {
  if (const std::optional<SceneRecord> before = history_.Undo(CurrentScene())) {
    ShowScene(*before);
  }
}

void VexalonWindow::CmRedo() {
  if (const std::optional<SceneRecord> after = history_.Redo(CurrentScene())) {
    ShowScene(*after);
  }
}

}  // namespace vexalon
