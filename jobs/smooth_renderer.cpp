// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/smooth_renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/banded_edge_trace.h"
#include "image/smooth_colour.h"
#include "image/true_colour_image.h"
#include "jobs/headless_calculation.h"
#include "jobs/indexed_renderer.h"

namespace vexalon {

namespace {

// Rows coloured at once by one thread.
int PieceRows(int width) {
  return int(std::max(1, (64 << 10) / (3 * width)));
}

// Samples of one band: small enough for two bands to stay well within a poster's memory,
// large enough that the workers rarely wait at a band's end.
constexpr std::size_t kBandSampleBytes = std::size_t(16) << 20;

// Output rows top..top+rows-1 and where their samples are: sample row N * (y - top) + j of the
// band is SampleRow(N * (y - top) + j).
struct SampleBand {
  int Top = 0, Rows = 0;
  std::shared_ptr<const void> Owner;  // keeps the samples
  std::function<const uint8_t*(int)> SampleRow;
};

// Colours and encodes the bands on a thread of its own (and each band's pieces on `threads`
// threads), while the next band renders. A thread that the system will not start leaves its
// work to the others: without its own thread a band is finished as it is posted.
class BandFinisher {
 public:
  BandFinisher(const SmoothColouring& colouring, int width, int depth, int threads,
               PictureSink& sink)
      : colouring_(colouring), width_(width), depth_(depth), threads_(threads), sink_(sink) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
    }
  }
  ~BandFinisher() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Waits until the band before is taken up, then hands this one over.
  void Post(SampleBand band) {
    if (!thread_.joinable()) return FinishBand(band);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    pending_ = std::make_unique<SampleBand>(std::move(band));
    changed_.notify_all();
  }

  // Waits until every band handed over is finished; passes on a failure.
  void Finish() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (!pending_ && !busy_) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || stopping_; });
      if (!pending_) return;
      std::unique_ptr<SampleBand> band = std::move(pending_);
      busy_ = true;
      changed_.notify_all();
      lock.unlock();
      std::exception_ptr failure;
      try {
        FinishBand(*band);
      } catch (...) {
        failure = std::current_exception();
      }
      band.reset();
      lock.lock();
      busy_ = false;
      if (failure && !failure_) failure_ = failure;
      changed_.notify_all();
    }
  }

  void FinishBand(const SampleBand& band) {
    const int pieceRows = PieceRows(width_);
    const int count = (band.Rows + pieceRows - 1) / pieceRows;
    std::vector<SmoothPiece> pieces(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      SmoothPiece& piece = pieces[std::size_t(k)];
      piece.FirstRow = band.Top + k * pieceRows;
      piece.Rows = std::min(pieceRows, band.Top + band.Rows - piece.FirstRow);
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
      try {
        std::vector<uint16_t> wide(std::size_t(width_) * 3u);
        for (int k = next++; k < count; k = next++) ColourPiece(band, pieces[std::size_t(k)], wide);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
        next = count;  // the others stop too
      }
    };
    const int threads = std::min(count, threads_);
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(std::max(0, threads - 1)));
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::exception&) {
        break;  // the threads that started share the work
      }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
    for (SmoothPiece& piece : pieces) {
      sink_.TakeRows(piece);
      piece = SmoothPiece{};  // its memory goes at once
    }
  }

  void ColourPiece(const SampleBand& band, SmoothPiece& piece, std::vector<uint16_t>& wide) const {
    const int n = colouring_.Samples();
    const std::size_t rowBytes = TrueColourImage::TrueColourRowBytes(width_, depth_);
    piece.Pixels.resize(rowBytes * std::size_t(piece.Rows));
    const uint8_t* rows[kMaxSupersample];
    for (int y = piece.FirstRow; y < piece.FirstRow + piece.Rows; ++y) {
      const int first = n * (y - band.Top);
      for (int j = 0; j < n; ++j) rows[j] = band.SampleRow(first + j);
      uint8_t* out = piece.Pixels.data() + rowBytes * std::size_t(y - piece.FirstRow);
      if (depth_ == 8) {
        colouring_.Row8(rows, width_, out);
      } else {
        colouring_.Row16(rows, width_, wide.data());
        StoreComponents16(wide.data(), width_, out);
      }
    }
  }

  const SmoothColouring& colouring_;
  const int width_, depth_, threads_;
  PictureSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<SampleBand> pending_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // started once everything above is made
};

// Output rows of one band of samples.
int BandRows(int width, int n, std::size_t sampleBytes) {
  const int pieceRows = PieceRows(width);
  const std::size_t pieceSamples = std::size_t(pieceRows) * std::size_t(n * n) * std::size_t(width);
  return pieceRows * int(std::max<std::size_t>(1, sampleBytes / pieceSamples));
}

// The edge trace of the whole N-times picture, band by band: the trace's decisions of a band
// keep a few words per border pixel, so its bands are smaller.
bool TraceBands(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
                BandFinisher& finisher, uint64_t total) {
  const int n = settings.Samples;
  const PictureRegion region = settings.Rendered();
  const int traceRows = BandRows(region.Width, n, kBandSampleBytes / 4);
  const int width = n * settings.Width;
  const ParameterRecord& record = settings.Scene.Fractal;
  const EvaluationContext context =
      MakeEvaluationContext(record, record, width, n * settings.Height);
  std::array<bool, 256> background{};
  for (std::size_t k = 0; k < 256; ++k) background[k] = settings.Table[k] == settings.Table[0];
  BandedEdgeTrace trace(context, &pool, EvaluatorPath::Vector, width, n * settings.Height,
                        settings.MinSubdivision, background);
  const auto poll = [&watch] { return !(watch.QuitRequested && watch.QuitRequested()); };
  uint64_t done = 0;
  for (int top = 0; top < region.Height; top += traceRows) {
    const int rows = std::min(traceRows, region.Height - top);
    auto samples = std::make_shared<std::vector<uint8_t>>(std::size_t(width) * n * rows);
    if (!trace.Rows(n * top, n * rows, samples->data(), poll)) return false;
    done += uint64_t(width) * uint64_t(n * rows);
    if (watch.OnProgress) watch.OnProgress(done, total);
    const uint8_t* first = samples->data();
    finisher.Post(
        {top, rows, samples, [first, width](int row) { return first + std::size_t(row) * width; }});
  }
  return true;
}

// The plain scan, band by band: each band a region of the N-times picture.
bool ScanBands(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
               BandFinisher& finisher, uint64_t total) {
  const int n = settings.Samples;
  const PictureRegion region = settings.Rendered();
  const int bandRows = BandRows(region.Width, n, kBandSampleBytes);
  uint64_t done = 0;
  for (int top = 0; top < region.Height; top += bandRows) {
    const int rows = std::min(bandRows, region.Height - top);
    HeadlessCalculation band(n * region.Width, n * rows);
    HeadlessHost& host = band.Host();
    host.QuitRequested = watch.QuitRequested;
    host.Stop = watch.Stop;
    host.OnProgress = [&](uint64_t covered, uint64_t) {
      if (watch.OnProgress) watch.OnProgress(done + covered, total);
    };
    const PictureRegion samples{n * region.Left, n * (region.Top + top), n * region.Width,
                                n * rows};
    if (!band.CalculateRegion(settings.Scene.Fractal, settings.Table, n * settings.Width,
                              n * settings.Height, samples, pool)) {
      return false;
    }
    done += uint64_t(n * region.Width) * uint64_t(n * rows);
    const std::shared_ptr<const IndexedImage> image = band.SharedImage();
    finisher.Post({top, rows, image, [image](int row) { return image->Row(row); }});
  }
  return true;
}

}  // namespace

bool CheckSmoothSize(int width, int height, int samples, std::string& error) {
  if (samples < kMinSupersample || samples > kMaxSupersample) {
    error = "bad supersampling " + std::to_string(samples) + ": give 1 to 8";
    return false;
  }
  if (int64_t(width) * samples > IndexedImage::kMaxSide ||
      int64_t(height) * samples > IndexedImage::kMaxSide) {
    error = "the " + std::to_string(samples) + "-times picture of " + std::to_string(width) + "x" +
            std::to_string(height) + " would be " + std::to_string(int64_t(width) * samples) + "x" +
            std::to_string(int64_t(height) * samples) + " samples: at most 65535 on each side";
    return false;
  }
  return true;
}

bool SmoothRenderer::Check(const RenderSettings& settings, std::string& error) const {
  return CheckScanRegion(settings, error) &&
         CheckSmoothSize(settings.Width, settings.Height, settings.Samples, error);
}

IoResult SmoothRenderer::Prepare(const RenderSettings& settings) {
  std::string error;
  if (!CheckSmoothSize(settings.Width, settings.Height, settings.Samples, error)) {
    return IoResult::Failure(EINVAL, error);
  }
  return IoResult::Success();
}

bool SmoothRenderer::Render(const RenderSettings& settings, EvaluationPool& pool,
                            const RenderWatch& watch, PictureSink& sink) {
  const int n = settings.Samples;
  const PictureRegion region = settings.Rendered();
  const SmoothColouring colouring(settings.Table, n);
  const uint64_t total = uint64_t(region.Width) * uint64_t(region.Height) * uint64_t(n * n);
  BandFinisher finisher(colouring, region.Width, settings.Depth, pool.Threads(), sink);
  const bool finished = settings.EdgeTrace ? TraceBands(settings, pool, watch, finisher, total)
                                           : ScanBands(settings, pool, watch, finisher, total);
  if (!finished) return false;
  finisher.Finish();
  return true;
}

}  // namespace vexalon
