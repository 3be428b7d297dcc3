// SPDX-License-Identifier: GPL-3.0-or-later
// The lit renderer in the window, as fast as a user meets it, on every processor the process
// may use:
//  - a change of exposure shaded again from the kept samples of a 1920 x 1080 lit picture (soft
//    shadows, occlusion, specular light), on the calculation thread alone and in a shown main
//    window until the picture is on its screen (goal: within 100 ms);
//  - the drafts of a drag that turns a lit object at 640 x 480, on the calculation thread for
//    each draft block size and in the window with the block size it learns (goal: at least 20
//    pictures a second), and the drafts of a drag of the light with soft shadows.
//
//   vexalon_lit_window_bench [REPETITIONS]   (default 5)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/window_runs.h"
#include "desktop/lit_calculation.h"
#include "desktop/main_window.h"
#include "engine/evaluation_pool.h"
#include "image/color_settings.h"
#include "view/light_moves.h"
#include "view/view_turning.h"

namespace vexalon {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

LitRequest RequestOf(int width, int height) {
  LitRequest request;
  SetDefaultParameters(request.Fractal);
  request.Work = request.Fractal;
  request.Lighting.Renderer = RendererKind::Lit;
  ColorSettingsRecord colours;
  SetDefaultColors(colours);
  request.Table = GradientTable(colours);
  request.Width = width;
  request.Height = height;
  return request;
}

void Print(const char* what, const std::vector<double>& seconds) {
  std::printf("%-52s median %8.4f s  slowest %8.4f s  %7.1f a second\n", what, Median(seconds),
              *std::max_element(seconds.begin(), seconds.end()), 1.0 / Median(seconds));
}

// Re-shading a 1920 x 1080 picture: on the calculation thread, then in the window.
void Reshade(int repetitions) {
  EvaluationPool pool(EvaluationPool::DefaultThreads());
  const std::atomic<bool> never{false};
  const LitCalculation::Poster ignore = [](LitDrawn&, bool) { return true; };
  LitCalculation lit;
  LitRequest request = RequestOf(1920, 1080);
  const Clock::time_point start = Clock::now();
  lit.Run(1, request, pool, never, ignore);
  std::printf("1920 x 1080 lit picture traced in %.2f s (%d tiles)\n", Since(start),
              lit.LastWork().Traced);
  std::vector<double> thread;
  for (int k = 0; k < repetitions; ++k) {
    request.Lighting.Exposure = float(0.1 * (k + 1));
    const Clock::time_point begin = Clock::now();
    lit.Run(2 + uint64_t(k), request, pool, never, ignore);
    thread.push_back(Since(begin));
    if (lit.LastWork().Traced || lit.LastWork().Relit) std::printf("  (a re-shade traced!)\n");
  }
  Print("re-shade 1920 x 1080, calculation thread", thread);

  VexalonWindow window;
  window.showMaximized();
  QApplication::processEvents();
  window.UseImageSize(1920, 1080);
  window.Command(kCmLitRenderer);
  while (window.Control.Calculating) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  std::vector<double> shown;
  for (int k = 0; k < repetitions; ++k) {
    LightingRecord next = window.Lighting;
    next.Exposure = float(0.1 * (k + 1));
    const Clock::time_point begin = Clock::now();
    window.ChangeLighting(next, false);
    while (window.Control.Calculating) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();  // the repaint
    shown.push_back(Since(begin));
  }
  Print("re-shade 1920 x 1080, window, until on the screen", shown);
}

// The drafts of a drag across a 640 x 480 picture, every 16th column.
void Drafts(int repetitions) {
  constexpr int kWidth = 640, kHeight = 480, kStep = 16;
  EvaluationPool pool(EvaluationPool::DefaultThreads());
  const std::atomic<bool> never{false};
  const LitCalculation::Poster ignore = [](LitDrawn&, bool) { return true; };
  const LitRequest base = RequestOf(kWidth, kHeight);
  for (int block : {1, 2, 3, 4, 5, 8}) {
    LitCalculation lit;
    std::vector<double> seconds;
    for (int k = 0; k < repetitions; ++k) {
      for (int dx = kStep; dx <= kWidth; dx += kStep) {
        LitRequest request = base;
        request.Fractal = request.Work = TurnByDrag(base.Fractal, kWidth, kHeight, dx, dx / 4);
        request.How = LitRequest::Mode::DraftOnly;
        request.SurfaceDraftBlock = block;
        const Clock::time_point begin = Clock::now();
        lit.Run(1, request, pool, never, ignore);
        seconds.push_back(Since(begin));
      }
    }
    char what[64];
    std::snprintf(what, sizeof what, "turning draft 640 x 480, blocks of %d, thread", block);
    Print(what, seconds);
  }
  LitCalculation lit;
  LitRequest lit640 = base;
  lit.Run(1, lit640, pool, never, ignore);
  for (int block : {2, 4, 8}) {
    std::vector<double> seconds;
    for (int k = 0; k < repetitions; ++k) {
      for (int dx = kStep; dx <= kWidth; dx += 4 * kStep) {
        LitRequest request = base;
        request.Fractal = request.Work = MoveLightByDrag(base.Fractal, kWidth, kHeight, dx, 0);
        request.How = LitRequest::Mode::DraftOnly;
        request.LightDraftBlock = block;
        const Clock::time_point begin = Clock::now();
        lit.Run(1, request, pool, never, ignore);
        seconds.push_back(Since(begin));
      }
    }
    char what[64];
    std::snprintf(what, sizeof what, "light draft 640 x 480, 1/%d the size, thread", block);
    Print(what, seconds);
  }

  // The window, as a drag calculates them: each draft to its end, the block size learnt.
  VexalonWindow window;
  window.showMaximized();
  QApplication::processEvents();
  window.Command(kCmLitRenderer);
  while (window.Control.Calculating) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  const ParameterRecord start = window.Control.FractalParameters;
  std::vector<double> seconds;
  for (int k = 0; k < repetitions; ++k) {
    for (int dx = kStep; dx <= kWidth; dx += kStep) {
      window.Control.DraftBlockSize = 1;  // a draft, of the lit renderer's own block size
      window.Control.FractalParameters = TurnByDrag(start, kWidth, kHeight, dx, dx / 4);
      window.Control.UpdateWorkParameters();
      const Clock::time_point begin = Clock::now();
      CalculateInWindow(window);
      seconds.push_back(Since(begin));
    }
  }
  window.Control.DraftBlockSize = 0;
  Print("turning draft 640 x 480, window, learnt block size", seconds);
}

int Run(int repetitions) {
  std::printf("%d evaluation threads\n", EvaluationPool::DefaultThreads());
  Drafts(repetitions);
  Reshade(repetitions);
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  int repetitions = 5;
  if (argc > 2 || (argc == 2 && (repetitions = std::atoi(argv[1])) < 1)) {
    std::fprintf(stderr, "usage: vexalon_lit_window_bench [REPETITIONS]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return vexalon::Run(repetitions);
}
