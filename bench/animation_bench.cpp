// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of an animation frame outside its render: vexalon-render's whole animation run of
// the 640 x 480 default picture on every core, against the render alone, and the parts that
// the run does besides rendering (the encoding and writing go on beside the next render).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/animation_run.h"
#include "common/file_io.h"
#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "image/picture_file.h"
#include "jobs/headless_host.h"
#include "params/parameter_file.h"
#include "view/keyframe_animation.h"

namespace vexalon {
namespace {

class Folder {
 public:
  Folder() {
    path_ = "/tmp/vexalon_animation_bench_XXXXXX";
    if (!::mkdtemp(&path_[0])) std::abort();
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs with the standard error sent to /dev/null: the run prints a line per frame.
class QuietErrors {
 public:
  QuietErrors() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietErrors() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process, every thread: steadier than the wall clock on a machine
// that other work shares.
double ProcessSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Each iteration: N frames rendered alone, then an animation run of N frames
// (keys, pool, image, progress, encoding, atomic writes). The counters give both per frame and
// the share the run adds, from the totals, from the fastest iteration of each (which a busy
// machine disturbs least), and in processor time.
void BM_AnimationOverhead(benchmark::State& state) {
  const int frameCount = int(state.range(0));
  Folder folder;
  ParameterRecord key;
  SetDefaultParameters(key);
  RenderOptions options;
  for (const char* name : {"/a.vxn", "/b.vxn"}) {
    SaveParameterFile(folder.Path() + name, key);
    options.KeyPaths.push_back(folder.Path() + name);
  }
  options.Frames = frameCount;
  options.OutputPath = folder.Path() + "/f_%04d.png";

  SetDefaultColors(ColorSettings);
  auto image = RecreateImage(640, 480, ColorSettings);
  HeadlessHost host(*image);
  CalculationControl control(host);
  EvaluationPool pool(EvaluationPool::DefaultThreads());
  control.Pool = &pool;
  double renderSeconds = 0, runSeconds = 0, fastestRender = 1e9, fastestRun = 1e9;
  double renderProcessor = 0, runProcessor = 0, outsideRenders = 0, insideRenders = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double processor = ProcessSeconds();
    for (int frame = 0; frame < frameCount; ++frame) control.CmCalculate();
    const double render = Seconds(start);
    renderProcessor += ProcessSeconds() - processor;
    start = std::chrono::steady_clock::now();
    processor = ProcessSeconds();
    {
      QuietErrors quiet;
      AnimationTimes times;
      if (RunAnimation(options, &times) != 0) state.SkipWithError("the animation run failed");
      outsideRenders += times.Seconds - times.RenderSeconds;
      insideRenders += times.RenderSeconds;
    }
    const double run = Seconds(start);
    runProcessor += ProcessSeconds() - processor;
    renderSeconds += render;
    runSeconds += run;
    fastestRender = std::min(fastestRender, render);
    fastestRun = std::min(fastestRun, run);
  }
  const double frames = double(state.iterations()) * frameCount;
  state.counters["render_ms_per_frame"] = renderSeconds / frames * 1e3;
  state.counters["run_ms_per_frame"] = runSeconds / frames * 1e3;
  state.counters["overhead_percent"] = (runSeconds - renderSeconds) / renderSeconds * 100;
  state.counters["fastest_render_ms_per_frame"] = fastestRender / frameCount * 1e3;
  state.counters["fastest_run_ms_per_frame"] = fastestRun / frameCount * 1e3;
  state.counters["fastest_overhead_percent"] = (fastestRun - fastestRender) / fastestRender * 100;
  state.counters["processor_overhead_percent"] =
      (runProcessor - renderProcessor) / renderProcessor * 100;
  // Within the run itself: the time its thread spent outside the renders (set-up, pool,
  // handing frames to the writer, waiting for the last file) against the renders' time.
  state.counters["outside_render_ms_per_frame"] = outsideRenders / frames * 1e3;
  state.counters["outside_render_percent"] = outsideRenders / insideRenders * 100;
  state.counters["threads"] = pool.Threads();
}
BENCHMARK(BM_AnimationOverhead)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5);

// The parts, each on its own: what the run would add if it did them between renders.
void BM_FrameRecord(benchmark::State& state) {
  ParameterRecord a, b;
  SetDefaultParameters(a);
  SetDefaultParameters(b);
  b.RotateY = 90.0f;
  int64_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FrameParameters({a, b}, frame, 1000, FrameCurve::CatmullRom));
    frame = (frame + 1) % 1000;
  }
}
BENCHMARK(BM_FrameRecord);

const IndexedImage& DefaultPicture() {
  static std::unique_ptr<IndexedImage> image = [] {
    SetDefaultColors(ColorSettings);
    auto picture = RecreateImage(640, 480, ColorSettings);
    HeadlessHost host(*picture);
    CalculationControl control(host);
    EvaluationPool pool(EvaluationPool::DefaultThreads());
    control.Pool = &pool;
    control.CmCalculate();
    return picture;
  }();
  return *image;
}

void BM_FrameEncode(benchmark::State& state) {
  const IndexedImage& picture = DefaultPicture();
  for (auto _ : state) benchmark::DoNotOptimize(EncodePicture(picture, PictureFormat::Png));
}
BENCHMARK(BM_FrameEncode)->Unit(benchmark::kMillisecond);

void BM_FrameWrite(benchmark::State& state) {
  Folder folder;
  const std::string bytes = EncodePicture(DefaultPicture(), PictureFormat::Png);
  for (auto _ : state) WriteFileAtomically(folder.Path() + "/f.png", bytes);
}
BENCHMARK(BM_FrameWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameCopy(benchmark::State& state) {
  const IndexedImage& picture = DefaultPicture();
  for (auto _ : state) {
    IndexedImage copy = picture;
    benchmark::DoNotOptimize(copy.Row(0));
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexalon

BENCHMARK_MAIN();
