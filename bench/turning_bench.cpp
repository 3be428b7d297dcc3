// SPDX-License-Identifier: GPL-3.0-or-later
// How many pictures a second follow the hand while the object is turned: the drafts of a drag
// across a 640 x 480 picture (every 8th column, a full half turn), calculated in a shown main
// window as a drag calculates them, for draft block sizes 1 (no draft), 2, 3 and 4, and with
// the block size that the program learns from the drafts' speed (its first draft 2 x 2). The
// goal: at least 20 pictures a second on 15 cores with the program's own choice.
//
//   vexalon_turning_bench [REPETITIONS]   (default 3)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/window_runs.h"
#include "desktop/command_ids.h"
#include "desktop/main_window.h"
#include "engine/evaluation_pool.h"
#include "view/view_turning.h"

namespace vexalon {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumnsPerStep = 8;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The seconds of every draft of one drag, each drawn from a cleared image; block size 0: the
// program's own choice.
std::vector<double> DragSeconds(VexalonWindow& window, const ParameterRecord& start, int blockSize,
                                std::vector<int>& chosen) {
  std::vector<double> seconds;
  for (int dx = kColumnsPerStep; dx <= kWidth; dx += kColumnsPerStep) {
    const int block = blockSize ? blockSize : window.DraftBlockSize();
    chosen.push_back(block);
    window.Control.DraftBlockSize = uint8_t(block == 1 && blockSize ? 0 : block);
    window.Control.FractalParameters = TurnByDrag(start, kWidth, kHeight, dx, dx / 4);
    window.Control.UpdateWorkParameters();
    const auto begin = std::chrono::steady_clock::now();
    CalculateInWindow(window);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  window.Control.DraftBlockSize = 0;
  return seconds;
}

int Run(int repetitions) {
  VexalonWindow window;
  window.showMaximized();
  QApplication::processEvents();
  const ParameterRecord start = window.Control.FractalParameters;
  std::printf("%d x %d, default parameters, %d evaluation threads, %d drafts per drag\n", kWidth,
              kHeight, EvaluationPool::DefaultThreads(), kWidth / kColumnsPerStep);
  std::printf("%-12s %12s %12s %14s\n", "block size", "median s", "slowest s", "pictures / s");
  for (int block : {1, 2, 3, 4, 0}) {
    std::vector<double> all;
    std::vector<int> chosen;
    for (int k = 0; k < repetitions; ++k) {
      const std::vector<double> drag = DragSeconds(window, start, block, chosen);
      all.insert(all.end(), drag.begin(), drag.end());
    }
    const double median = Median(all);
    char name[32];
    if (block) {
      std::snprintf(name, sizeof name, "%d", block);
    } else {
      std::sort(chosen.begin(), chosen.end());
      std::snprintf(name, sizeof name, "learnt %d-%d", chosen.front(), chosen.back());
    }
    std::printf("%-12s %12.4f %12.4f %14.1f\n", name, median,
                *std::max_element(all.begin(), all.end()), 1.0 / median);
  }
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  int repetitions = 3;
  if (argc > 2 || (argc == 2 && (repetitions = std::atoi(argv[1])) < 1)) {
    std::fprintf(stderr, "usage: vexalon_turning_bench [REPETITIONS]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return vexalon::Run(repetitions);
}
