#include "tools/animation_run.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "image/picture_file.h"
#include "params/keyframe_animation.h"
#include "params/parameter_file.h"
#include "tools/frame_pattern.h"
#include "tools/frame_progress.h"
#include "tools/frame_writer.h"
#include "tools/headless_host.h"
#include "tools/run_support.h"

namespace vexalon {

namespace {

// Every key read before anything is written: a missing key is bad input.
bool LoadKeys(const std::vector<std::string>& paths, std::vector<ParameterRecord>& keys,
              std::string& error) {
  for (const std::string& path : paths) {
    ParameterRecord key;
    SetDefaultParameters(key);
    const IoResult loaded = LoadParameterFile(path, key);
    if (!loaded) {
      error = loaded.Message;
      return false;
    }
    keys.push_back(key);
  }
  return true;
}

// What the frames are rendered with, made once for the whole run.
struct FrameRenderer {
  std::unique_ptr<IndexedImage> Image;
  std::unique_ptr<HeadlessHost> Host;
  std::unique_ptr<CalculationControl> Control;
  std::unique_ptr<EvaluationPool> Pool;
};

int MakeRenderer(const RenderOptions& options, FrameRenderer& renderer) {
  ColorTable table;
  std::string error;
  if (!PictureTable(options.PalettePath, table, error)) return Fail(kBadInput, error);
  try {
    renderer.Image = std::make_unique<IndexedImage>(options.Width, options.Height);
  } catch (const std::bad_alloc&) {
    return Fail(kBadInput, "cannot allocate an image of " + std::to_string(options.Width) + " x " +
                               std::to_string(options.Height) + " pixels");
  }
  renderer.Image->SetTable(table);
  renderer.Host = std::make_unique<HeadlessHost>(*renderer.Image);
  renderer.Control = std::make_unique<CalculationControl>(*renderer.Host);
  renderer.Pool = std::make_unique<EvaluationPool>(
      options.Threads > 0 ? options.Threads : EvaluationPool::DefaultThreads());
  renderer.Control->Pool = renderer.Pool.get();
  renderer.Control->EdgeTrace = options.EdgeTrace ? 1 : 0;
  renderer.Control->MinSubdivision = static_cast<uint16_t>(options.MinSubdivision);
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int RunAnimation(const RenderOptions& options) {
  std::string error;
  std::vector<ParameterRecord> keys;
  if (!LoadKeys(options.KeyPaths, keys, error)) return Fail(kBadInput, error);
  FramePattern pictures, parameters;
  if (!options.OutputPath.empty() && !pictures.Parse(options.OutputPath, error)) {
    return Fail(kBadInput, error);
  }
  if (!options.SaveParamsPath.empty() && !parameters.Parse(options.SaveParamsPath, error)) {
    return Fail(kBadInput, error);
  }
  FrameRenderer renderer;
  if (!pictures.Empty()) {
    const int status = MakeRenderer(options, renderer);
    if (status != 0) return status;
  }

  const int64_t first = options.HasFrameRange ? options.FirstFrame : 0;
  const int64_t last = options.HasFrameRange ? options.LastFrame : options.Frames - 1;
  const FrameCurve curve = options.Smooth ? FrameCurve::CatmullRom : FrameCurve::Linear;
  FrameProgress progress(::isatty(STDERR_FILENO) == 1, last - first + 1);
  if (renderer.Host) {
    renderer.Host->OnProgress = [&](uint64_t covered, uint64_t total) {
      progress.Pixels(covered, total);
    };
  }
  FrameWriter writer;
  const PictureFormat format = PictureFormatOf(options.OutputPath, PictureFormat::Png);
  const FrameWriter::Encoder encode = [format](const IndexedImage& image) {
    return EncodePicture(image, format);
  };
  for (int64_t frame = first; frame <= last; ++frame) {
    const ParameterRecord record = FrameParameters(keys, frame, options.Frames, curve);
    if (!parameters.Empty()) {
      const std::string path = parameters.FileName(frame);
      if (!(options.SkipExisting && FileExists(path))) {
        const IoResult saved = SaveParameterFile(path, record);
        if (!saved) return progress.ClearLine(), Fail(kWriteFailed, saved.Message);
      }
    }
    if (pictures.Empty()) continue;
    const std::string path = pictures.FileName(frame);
    if (options.SkipExisting && FileExists(path)) {
      progress.Skipped(frame, path);
      continue;
    }
    progress.Start(frame);
    const auto start = std::chrono::steady_clock::now();
    CalculationControl& control = *renderer.Control;
    control.FractalParameters = record;
    control.UpdateWorkParameters();
    try {
      control.CmCalculate();
    } catch (const std::bad_alloc&) {
      progress.ClearLine();
      return Fail(kBadInput, "not enough memory to render " + std::to_string(options.Width) +
                                 " x " + std::to_string(options.Height) + " pixels");
    }
    const double seconds = SecondsSince(start);
    const int64_t place = progress.Rendered(seconds);
    const IoResult queued = writer.Write(
        *renderer.Image, path, encode,
        [&, frame, place, seconds, path] { progress.Written(frame, place, seconds, path); });
    if (!queued) return progress.ClearLine(), Fail(kWriteFailed, queued.Message);
  }
  const IoResult written = writer.Finish();
  if (!written) return progress.ClearLine(), Fail(kWriteFailed, written.Message);
  if (!pictures.Empty()) progress.Finish(options.Width, options.Height);
  return 0;
}

}  // namespace vexalon
