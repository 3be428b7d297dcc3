// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QKeySequence>
#include <QMessageBox>
#include <algorithm>

#include "desktop/animation_dialog.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"

namespace vexalon {

void VexalonWindow::SetUpAnimation() {
  if (QAction* add = menu_->Action(kCmAddKeyframe)) {
    add->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_K)});
  }
}

void VexalonWindow::CmAddKeyframe() {
  keyframes_.push_back(CurrentView());
  if (animation_) animation_->KeysChanged();
}

void VexalonWindow::CmAnimation() {
  if (!animation_) animation_ = new AnimationDialog(*this);
  animation_->show();
  animation_->raise();
  animation_->activateWindow();
}

bool VexalonWindow::KeyframesUnsaved() const {
  if (keyframes_.size() < 2) return false;  // no animation: nothing that Save Keys could save
  return !std::equal(keyframes_.begin(), keyframes_.end(), savedKeyframes_.begin(),
                     savedKeyframes_.end(), SameScene);
}

bool VexalonWindow::ReadyToClose() {
  if (!MeshExportMayClose()) return false;
  if (animation_ && animation_->Rendering() &&
      !AskYesNo(QStringLiteral("Animation"),
                QStringLiteral("The animation is being rendered (%1). Stop the render and quit? "
                               "The frames written so far stay, each complete.")
                    .arg(animation_->RenderPlace()))) {
    return false;
  }
  if (KeyframesUnsaved()) {
    const int answer = AskSaveKeys(QStringLiteral("The %1 keyframes have not been saved. Save "
                                                  "them before quitting?")
                                       .arg(keyframes_.size()));
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Save) {
      CmAnimation();
      if (!animation_->SaveKeys()) return false;  // no folder chosen, or not written
    }
  }
  if (animation_) animation_->CancelRender();
  return true;
}

void VexalonWindow::ShowView(const SceneRecord& view) {
  history_.Record(CurrentScene(), view);
  ShowScene(view);
}

}  // namespace vexalon
