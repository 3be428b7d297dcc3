// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts on the screen while the object is turned by hand: a middle-button drag simulated as the
// mouse makes it (a move every 10 ms for 3 s, a quarter turn), in a shown window of
// 1920 x 1023 with Smoothing 4 x 4 and Off, and again while the Animation dialog renders an
// animation in the background. It counts the drafts swapped onto the screen a second and the
// longest wait between two, and samples the picture shown every 50 ms during the drag and right
// after the release: none may be blank (a picture of one colour, as a cleared image is). The
// goal: at least 10 drafts a second, and no blank picture.
//
//   vexalon_draft_bench [SECONDS]   (default 3, the length of each drag)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "desktop/animation_dialog.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "engine/evaluation_pool.h"

namespace vexalon {
namespace {

constexpr int kWidth = 1920, kHeight = 1023;
constexpr int kMoveMs = 10, kSampleMs = 50;

// A picture of one colour, seen on a grid of samples.
bool Blank(const QImage& picture) {
  if (picture.isNull()) return true;
  const QRgb first = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); y += 7) {
    for (int x = 0; x < picture.width(); x += 7) {
      if (picture.pixel(x, y) != first) return false;
    }
  }
  return true;
}

struct DragResult {
  double DraftsPerSecond = 0;
  double LongestWait = 0;
  int Samples = 0;
  int Blank = 0;
};

void Settle(VexalonWindow& window) {
  while (window.Control.Calculating) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  QApplication::processEvents();
}

DragResult Drag(VexalonWindow& window, double seconds) {
  DragResult result;
  window.CmCalculate();
  Settle(window);
  window.BeginTurn();
  QElapsedTimer clock;
  clock.start();
  const int64_t before = window.DraftsShown();
  int64_t seen = before;
  double lastDraft = 0, nextSample = 0;
  while (clock.elapsed() < seconds * 1000) {
    const double t = clock.elapsed() / 1000.0;
    window.TurnTo(QPoint(int(kWidth / 4 * t / seconds), int(kHeight / 8 * t / seconds)));
    QApplication::processEvents(QEventLoop::AllEvents, kMoveMs);
    if (window.DraftsShown() != seen) {
      seen = window.DraftsShown();
      result.LongestWait = std::max(result.LongestWait, t - lastDraft);
      lastDraft = t;
    }
    if (t >= nextSample) {
      nextSample = t + kSampleMs / 1000.0;
      ++result.Samples;
      if (window.DraftsShown() > before && Blank(window.View().ShownPicture())) ++result.Blank;
    }
    QThread::msleep(1);
  }
  result.DraftsPerSecond = double(window.DraftsShown() - before) / seconds;
  window.EndTurn(QPoint(kWidth / 4, kHeight / 8));
  // Right after the release, and while the full picture grows over the last draft.
  for (int n = 0; n < 10; ++n) {
    QApplication::processEvents(QEventLoop::AllEvents, kSampleMs);
    ++result.Samples;
    if (Blank(window.View().ShownPicture())) ++result.Blank;
  }
  Settle(window);
  return result;
}

// Two keys and a long animation rendering in the background, into a folder that goes at the end.
void StartRender(VexalonWindow& window, const QTemporaryDir& folder) {
  window.Command(kCmAddKeyframe);
  window.Control.FractalParameters.RotateY = 90;
  window.Control.UpdateWorkParameters();
  window.Command(kCmAddKeyframe);
  window.Command(kCmAnimation);
  AnimationDialog& dialog = *window.Animation();
  dialog.findChild<QSpinBox*>()->setValue(100000);
  dialog.findChild<QLineEdit*>()->setText(folder.filePath(QStringLiteral("f_%06d.bmp")));
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("&Render")) button->click();
  }
}

int Run(double seconds) {
  VexalonWindow window;
  window.resize(kWidth, kHeight + 120);
  window.show();
  window.RunCustomSizeDialog = [](uint16_t& width, uint16_t& height) {
    width = kWidth;
    height = kHeight;
    return true;
  };
  window.Command(kCmCustomImageSize);
  std::printf("%d x %d, default parameters, %d evaluation threads, drags of %.1f s\n", kWidth,
              kHeight, EvaluationPool::DefaultThreads(), seconds);
  std::printf("%-30s %14s %16s %14s\n", "", "drafts / s", "longest wait s", "blank shown");
  QTemporaryDir frames;
  bool ok = true;
  for (const bool rendering : {false, true}) {
    if (rendering) StartRender(window, frames);
    for (const int smoothing : {4, 1}) {
      window.Command(SmoothingCommand(smoothing));
      const DragResult r = Drag(window, seconds);
      char name[64];
      std::snprintf(name, sizeof name, "Smoothing %s%s", smoothing > 1 ? "4 x 4" : "Off",
                    rendering ? ", rendering" : "");
      std::printf("%-30s %14.1f %16.3f %8d of %d\n", name, r.DraftsPerSecond, r.LongestWait,
                  r.Blank, r.Samples);
      ok = ok && r.Blank == 0 && r.DraftsPerSecond >= 10;
    }
  }
  if (window.Animation()) window.Animation()->CancelRender();
  std::printf("goal (10 drafts a second, none blank): %s\n", ok ? "met" : "NOT met");
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  double seconds = 3;
  if (argc > 2 || (argc == 2 && (seconds = std::atof(argv[1])) <= 0)) {
    std::fprintf(stderr, "usage: vexalon_draft_bench [SECONDS]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return vexalon::Run(seconds);
}
