// SPDX-License-Identifier: GPL-3.0-or-later
// What a smooth picture costs against the render of its samples alone: vexalon-render's smooth
// picture (the samples in bands, their colouring and the PNG written as it is made, all on every
// core) against the calculation of the N-times indexed picture into memory, on every core. The
// two run one right after the other, repetition after repetition; each repetition gives one
// ratio, and the median of the ratios is the figure.
//
// Usage: vexalon_smooth_bench [REPETITIONS [WIDTHxHEIGHT [N [DEPTH [edge-trace]]]]]
// (default 7 960x720 3 8, the plain scan)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jobs/output_formats.h"
#include "jobs/picture_file_sink.h"
#include "jobs/picture_render.h"

namespace vexalon {
namespace {

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Run(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
  int width = 960, height = 720;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
  const int n = argc > 3 ? std::atoi(argv[3]) : 3;
  const int depth = argc > 4 ? std::atoi(argv[4]) : 8;
  const bool edgeTrace = argc > 5 && std::string(argv[5]) == "edge-trace";

  RenderSettings smoothSettings;
  smoothSettings.Width = width;
  smoothSettings.Height = height;
  smoothSettings.Samples = n;
  smoothSettings.Depth = depth;
  smoothSettings.EdgeTrace = edgeTrace;
  RenderSettings indexedSettings = smoothSettings;
  indexedSettings.Width = n * width;
  indexedSettings.Height = n * height;
  indexedSettings.Samples = 0;
  PictureRender render;  // one pool for both

  char folder[] = "/tmp/vexalon_smooth_bench_XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/smooth.png";
  // The indexed picture stays in memory.
  struct : PictureSink {
    IoResult Begin(const RenderSettings&, int) override { return IoResult::Success(); }
  } memory;

  std::vector<double> indexed, smooth, ratios;
  for (int k = 0; k < repetitions; ++k) {
    indexed.push_back(SecondsOf([&] {
      if (!render.Render(indexedSettings, memory).Result) std::abort();
    }));
    smooth.push_back(SecondsOf([&] {
      PictureFileSink file(path, OutputFormats().front());
      if (!render.Render(smoothSettings, file).Result || !file.Finish()) std::abort();
    }));
    ratios.push_back(smooth.back() / indexed.back());
  }
  std::filesystem::remove_all(folder);
  std::printf(
      "%d x %d at %d x %d samples, %d bits, %s, %d threads, %d repetitions:\n"
      "  the %d x %d indexed render alone: median %.3f s (fastest %.3f s)\n"
      "  the smooth picture, written:      median %.3f s (fastest %.3f s)\n"
      "  smooth / indexed: median %.3f (%.3f to %.3f)\n",
      width, height, n, n, depth, edgeTrace ? "edge trace" : "plain scan", render.Threads(),
      repetitions, n * width, n * height, Median(indexed),
      *std::min_element(indexed.begin(), indexed.end()), Median(smooth),
      *std::min_element(smooth.begin(), smooth.end()), Median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}

}  // namespace
}  // namespace vexalon

int main(int argc, char** argv) {
  return vexalon::Run(argc, argv);
}
