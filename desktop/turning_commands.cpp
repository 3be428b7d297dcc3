// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QKeyEvent>
#include <cstdlib>

#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "desktop/menu_builder.h"
#include "desktop/turn_gestures.h"
#include "view/view_turning.h"

namespace vexalon {

namespace {

// A drag shows at most one new draft this often.
constexpr std::chrono::milliseconds kTurnInterval(30);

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
  // The keys of two menu items; their texts stay as they are.
  if (QAction* calculate = menu_->Action(kCmCalculate)) calculate->setShortcut(Qt::Key_F5);
  if (QAction* help = menu_->Action(kCmHelp)) help->setShortcut(Qt::Key_F1);
  turnTimer_.setSingleShot(true);
  connect(&turnTimer_, &QTimer::timeout, this, [this] { ShowTurn(); });
}

bool VexalonWindow::TurnForKey(const QKeyEvent& event) {
  // Arrows with a modifier, and those the menu bar takes while it has the
  // focus, are not turns; the window gets only what no child took.
  if (event.modifiers() & ~Qt::KeypadModifier) return false;
  for (const ArrowTurn& turn : kArrowTurns) {
    if (event.key() != turn.Key) continue;
    TurnByKey(turn.AboutY, turn.AboutX);
    return true;
  }
  return false;
}

void VexalonWindow::BeginTurn() {
  lightDrag_ = false;
  turning_ = true;
  turnShown_ = false;
  turnStart_ = turnTarget_ = Control.FractalParameters;
  lastTurnShown_ = {};
}

void VexalonWindow::TurnTo(QPoint moved) {
  if (!turning_) return;
  turnTarget_ = DragTarget(moved);
  if (lightDrag_) ShowLightPosition(turnTarget_);
  ScheduleTurn();
}

void VexalonWindow::ScheduleTurn() {
  const auto wait = lastTurnShown_ + kTurnInterval - std::chrono::steady_clock::now();
  if (wait <= std::chrono::steady_clock::duration::zero()) {
    ShowTurn();
  } else if (!turnTimer_.isActive()) {
    turnTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
  }
}

void VexalonWindow::ShowTurn() {
  if (!turning_ || SameParameters(turnTarget_, Control.FractalParameters)) return;
  // A draft is drawn to its end before the next begins (its end asks for the next): on a busy
  // machine the screen shows fewer drafts, but it always shows them.
  if (Control.Calculating && runDraftBlock_ > 0) return;
  lastTurnShown_ = std::chrono::steady_clock::now();
  turnShown_ = true;
  Control.FractalParameters = turnTarget_;
  Control.UpdateWorkParameters();
  // A plain scan in blocks, as coarse as keeps 20 pictures a second and more.
  Control.DraftBlockSize = uint8_t(draftBlock_);
  // The draft runs on the calculation thread; it replaces a full calculation that runs.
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
  const ParameterRecord final = DragTarget(moved);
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
  const double step =
      (fine ? kFourthDimensionFineNotch : kFourthDimensionNotch) * (notches > 0 ? 1.0 : -1.0);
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
