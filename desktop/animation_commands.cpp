// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QKeySequence>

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

void VexalonWindow::ShowView(const SceneRecord& view) {
  history_.Record(CurrentScene(), view);
  ShowScene(view);
}

}  // namespace vexalon
