// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QKeySequence>

#include "params/view_turning.h"
#include "shell/command_ids.h"
#include "shell/main_window.h"
#include "shell/menu_builder.h"
#include "shell/turn_gestures.h"

namespace vexalon {

namespace {

// A drag shows at most one new draft this often.
constexpr std::chrono::milliseconds kTurnInterval(30);

// The drafts of a drag are plain scans with blocks of this many pixels each
// way: at 640 x 480 on 15 cores well above 20 pictures a second (bench/).
constexpr uint8_t kDraftBlockSize = 2;

struct ArrowTurn {
  Qt::Key Key;
  double AboutY, AboutX;  // as a drag right and down
};
constexpr ArrowTurn kArrowTurns[] = {
    {Qt::Key_Right, kArrowTurnDegrees, 0.0},
    {Qt::Key_Left, -kArrowTurnDegrees, 0.0},
    {Qt::Key_Down, 0.0, kArrowTurnDegrees},
    {Qt::Key_Up, 0.0, -kArrowTurnDegrees},
};

}  // namespace

void VexalonWindow::SetUpTurning() {
  new TurnGestures(  // owned by the view
      *view_, [this] { return Image ? QSize(Image->Width(), Image->Height()) : QSize(); },
      [this] { BeginTurn(); }, [this](QPoint moved) { TurnTo(moved); },
      [this](QPoint moved) { EndTurn(moved); },
      [this](int notches, bool fine) { MoveFourthDimension(notches, fine); });
  for (const ArrowTurn& turn : kArrowTurns) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(turn.Key));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, turn] { TurnByKey(turn.AboutY, turn.AboutX); });
    addAction(action);
  }
  // The keys of two menu items; their texts stay as they are.
  if (QAction* calculate = menu_->Action(kCmCalculate)) calculate->setShortcut(Qt::Key_F5);
  if (QAction* help = menu_->Action(kCmHelp)) help->setShortcut(Qt::Key_F1);
  turnTimer_.setSingleShot(true);
  connect(&turnTimer_, &QTimer::timeout, this, [this] { ShowTurn(); });
}

void VexalonWindow::BeginTurn() {
  turning_ = true;
  turnShown_ = false;
  turnStart_ = turnTarget_ = Control.FractalParameters;
  lastTurnShown_ = {};
}

void VexalonWindow::TurnTo(QPoint moved) {
  if (!turning_) return;
  turnTarget_ = TurnByDrag(turnStart_, Image->Width(), Image->Height(), moved.x(), moved.y());
  const auto wait = lastTurnShown_ + kTurnInterval - std::chrono::steady_clock::now();
  if (wait <= std::chrono::steady_clock::duration::zero()) {
    ShowTurn();
  } else if (!turnTimer_.isActive()) {
    turnTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
  }
}

void VexalonWindow::ShowTurn() {
  if (!turning_ || SameParameters(turnTarget_, Control.FractalParameters)) return;
  lastTurnShown_ = std::chrono::steady_clock::now();
  turnShown_ = true;
  Control.FractalParameters = turnTarget_;
  Control.UpdateWorkParameters();
  Control.DraftBlockSize = kDraftBlockSize;
  // The draft runs here, and the drag's next moves are handled inside it.
  if (Control.Calculating) {
    RestartIfCalculating();
  } else {
    CmCalculate();
  }
}

void VexalonWindow::EndTurn(QPoint moved) {
  if (!turning_) return;
  turning_ = false;
  turnTimer_.stop();
  Control.DraftBlockSize = 0;
  const ParameterRecord final =
      TurnByDrag(turnStart_, Image->Width(), Image->Height(), moved.x(), moved.y());
  const bool changed = !SameParameters(final, turnStart_);
  if (!changed && !turnShown_) return;
  // The whole drag is one step; the full picture replaces the drafts.
  if (changed) history_.Record(turnStart_, final);
  ShowParameters(final);
}

void VexalonWindow::TurnByKey(double aboutY, double aboutX) {
  if (turning_) return;
  const ParameterRecord next = TurnBy(Control.FractalParameters, aboutY, aboutX);
  if (SameParameters(next, Control.FractalParameters)) return;
  history_.Record(Control.FractalParameters, next);
  ShowParameters(next);
}

void VexalonWindow::MoveFourthDimension(int notches, bool fine) {
  if (turning_ || notches == 0) return;
  const double step = (fine ? kFourthDimensionFineNotch : kFourthDimensionNotch) *
                      (notches > 0 ? 1.0 : -1.0);
  ParameterRecord next = Control.FractalParameters;
  for (int n = 0; n < std::abs(notches); ++n) {
    const ParameterRecord after = ShiftFourthDimension(next, step);
    history_.Record(next, after);  // each notch a step of its own
    next = after;
  }
  if (SameParameters(next, Control.FractalParameters)) return;
  ShowParameters(next);
}

}  // namespace vexalon
