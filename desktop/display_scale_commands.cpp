// SPDX-License-Identifier: GPL-3.0-or-later
// The Display menu and the scroll area: how large the picture shows on the screen, centred
// when it is smaller than the window, scrolled when larger. The picture itself, and every
// gesture over it, stay in image pixels.

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <algorithm>
#include <functional>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"

namespace vexalon {

namespace {

// A fitted picture is never shown larger than the largest scale of the menu.
constexpr double kMostFit = 4.0;
constexpr double kLeastFit = 1.0 / 64;

// Calls back when the watched widget changes its size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QObject& watched, std::function<void()> resized)
      : QObject(&watched), resized_(std::move(resized)) {
    watched.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized_();
    return false;
  }

 private:
  std::function<void()> resized_;
};

}  // namespace

void VexalonWindow::SetUpScrollArea() {
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setWidgetResizable(false);
  // The arrow keys turn the object, as the window handles them: the area takes no keys.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The part that the picture does not cover shows the window's ordinary background.
  scroll_->viewport()->setBackgroundRole(QPalette::Window);
  scroll_->setWidget(view_);
  setCentralWidget(scroll_);
  new ResizeWatcher(*scroll_, [this] {
    if (displayScale_ == 0) ApplyDisplayScale();
  });
}

void VexalonWindow::SetUpDisplayScale() {
  const struct {
    int Command;
    QList<QKeySequence> Keys;
  } keys[] = {
      {DisplayScaleCommand(0), {QKeySequence(Qt::CTRL | Qt::Key_9)}},
      {DisplayScaleCommand(100), {QKeySequence(Qt::CTRL | Qt::Key_0)}},
      {kCmLargerScale,
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
      {kCmSmallerScale, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
  };
  for (const auto& key : keys) {
    if (QAction* action = menu_->Action(key.Command)) action->setShortcuts(key.Keys);
  }
}

void VexalonWindow::CmDisplayScale(int percent) {
  displayScale_ = percent;
  ApplyDisplayScale();
  menu_->UpdateAll();  // the radio mark follows a key too
}

void VexalonWindow::CmLargerScale() {
  const double now = ShownScale() * 100;
  for (const int percent : kDisplayScales) {
    if (percent > 0 && percent > now + 1e-6) return CmDisplayScale(percent);
  }
}

void VexalonWindow::CmSmallerScale() {
  const double now = ShownScale() * 100;
  int smaller = 0;
  for (const int percent : kDisplayScales) {
    if (percent > 0 && percent < now - 1e-6) smaller = percent;
  }
  if (smaller > 0) CmDisplayScale(smaller);
}

void VexalonWindow::ApplyDisplayScale() {
  if (!Image) return;
  double scale = displayScale_ / 100.0;
  if (displayScale_ == 0) {
    const QSize area = scroll_->size();
    scale =
        std::min(double(area.width()) / Image->Width(), double(area.height()) / Image->Height());
    scale = std::clamp(scale, kLeastFit, kMostFit);
  }
  if (scale != view_->Scale()) {
    view_->SetScale(scale);
  } else {
    view_->FitToPicture();
  }
}

}  // namespace vexalon
