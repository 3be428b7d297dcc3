// SPDX-License-Identifier: GPL-3.0-or-later
// What the window costs: the default 640 x 480 calculation in a shown main window (on the
// window's calculation thread, its pixels handed to the screen as they come) against the same
// calculation with no window,
// as vexalon-render runs it; for the plain scan and for the edge trace (minimum subdivision 1
// and 5). With Smoothing 2 x 2 the window calculates a 320 x 240 smooth picture, whose samples
// are the same 640 x 480 picture, and averages them onto the screen as they come.
//
//   vexalon_desktop_bench [REPETITIONS]   (default 5)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/window_runs.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "engine/evaluation_pool.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"

namespace vexalon {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

template <typename F>
double SecondsOf(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool SamePixels(const IndexedImage& a, const IndexedImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int row = 0; row < a.Height(); ++row) {
    if (std::memcmp(a.Row(row), b.Row(row), std::size_t(a.Width())) != 0) return false;
  }
  return true;
}

struct Mode {
  const char* Name;
  uint16_t EdgeTrace, MinSubdivision;
  int SmoothingItem;  // the window's Smoothing, and its image size of kWidth x kHeight samples
  int ImageSizeItem;
};

int RunMode(VexalonWindow& window, CalculationControl& headless, const IndexedImage& headlessImage,
            const Mode& mode, int repetitions) {
  window.Control.EdgeTrace = headless.EdgeTrace = mode.EdgeTrace;
  window.Control.MinSubdivision = headless.MinSubdivision = mode.MinSubdivision;
  window.Command(mode.SmoothingItem);
  window.Command(mode.ImageSizeItem);
  std::printf("\n%s\n", mode.Name);
  std::vector<double> windowSeconds, headlessSeconds;
  std::printf("%-10s %12s %12s\n", "run", "window s", "headless s");
  for (int k = 1; k <= repetitions; ++k) {
    windowSeconds.push_back(SecondsOf([&] { CalculateInWindow(window); }));
    headlessSeconds.push_back(SecondsOf([&] { headless.CmCalculate(); }));
    std::printf("%-10d %12.3f %12.3f\n", k, windowSeconds.back(), headlessSeconds.back());
    // A window run that was cut short would make the comparison meaningless.
    const IndexedImage& drawn = window.Smooth ? window.Smooth->SampleImage() : *window.Image;
    if (!SamePixels(drawn, headlessImage)) {
      std::fprintf(stderr, "the window's picture differs from the headless one\n");
      return 1;
    }
  }
  const double windowMedian = Median(windowSeconds), headlessMedian = Median(headlessSeconds);
  std::printf("%-10s %12.3f %12.3f\n", "median", windowMedian, headlessMedian);
  std::printf("%-10s %12.3f %12.3f\n", "best",
              *std::min_element(windowSeconds.begin(), windowSeconds.end()),
              *std::min_element(headlessSeconds.begin(), headlessSeconds.end()));
  std::printf("window / headless (medians): %.3f\n", windowMedian / headlessMedian);
  return 0;
}

int Run(int repetitions) {
  VexalonWindow window;
  window.showMaximized();
  QApplication::processEvents();

  SetDefaultColors(ColorSettings);
  auto headlessImage = RecreateImage(kWidth, kHeight, ColorSettings);
  HeadlessHost host(*headlessImage);
  // As vexalon-render runs it, and with as many threads as the window has.
  EvaluationPool pool(EvaluationPool::DefaultThreads());
  CalculationControl headless(host);
  headless.Pool = &pool;
  std::printf("%d x %d, default parameters, %d evaluation threads\n", kWidth, kHeight,
              pool.Threads());
  const Mode modes[] = {
      {"plain scan", 0, 1, kCmSmoothingOff, 2109},
      {"edge trace, minimum subdivision 1", 1, 1, kCmSmoothingOff, 2109},
      {"edge trace, minimum subdivision 5", 1, 5, kCmSmoothingOff, 2109},
      {"plain scan, Smoothing 2 x 2 at 320 x 240", 0, 1, kCmSmoothingOff + 2, 2103},
      {"edge trace 1, Smoothing 2 x 2 at 320 x 240", 1, 1, kCmSmoothingOff + 2, 2103}};
  for (const Mode& mode : modes) {
    if (const int status = RunMode(window, headless, *headlessImage, mode, repetitions)) {
      return status;
    }
  }
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  int repetitions = 5;
  if (argc > 2 || (argc == 2 && (repetitions = std::atoi(argv[1])) < 1)) {
    std::fprintf(stderr, "usage: vexalon_desktop_bench [REPETITIONS]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return vexalon::Run(repetitions);
}
