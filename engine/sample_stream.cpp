// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sample_stream.h"

#include <algorithm>
#include <chrono>

#include "engine/evaluation_pool.h"
#include "engine/sample_stream_state.h"

namespace vexalon {

namespace {

constexpr int kMaxChunk = 64;
// Fewer pixels a chunk than this would leave the vector path's lanes idle.
constexpr int kMinChunk = 8;
// How often a renderer waiting for a sample lets its poll run.
constexpr std::chrono::milliseconds kPollInterval(5);

int ChunkSizeFor(int64_t count, int threads) {
  // With workers, several chunks a worker spread the load; a renderer
  // evaluating alone is fastest with the largest batches.
  if (threads <= 1) return kMaxChunk;
  const int64_t wanted = (count + 4 * threads - 1) / (4 * int64_t(threads));
  return int(std::clamp<int64_t>(wanted, kMinChunk, kMaxChunk));
}

}  // namespace

SampleStreamState::SampleStreamState(const EvaluationContext& context, EvaluatorPath path,
                                     int64_t count, SamplePlan plan, int threads)
    : Context(context),
      Path(path),
      Count(count),
      Plan(std::move(plan)),
      ChunkSize(ChunkSizeFor(count, threads)),
      Chunks((count + ChunkSize - 1) / ChunkSize),
      // A wide window: neither a slow chunk at the consumer's position nor a
      // repaint of the window between two samples (several milliseconds) may leave
      // the workers idle; 256 chunks a worker cost a few dozen kilobytes. No wider
      // than the stream, which may be a small rectangle's border.
      Slots(int(std::clamp<int64_t>(Chunks, 4, 256 * int64_t(threads)))),
      SlotChunk(std::size_t(Slots), -1),
      Results(std::size_t(Slots) * std::size_t(ChunkSize)) {}

bool SampleStreamState::Evaluate(int64_t chunk, const std::atomic<bool>* stop) {
  const int64_t first = chunk * ChunkSize;
  const int n = int(std::min<int64_t>(ChunkSize, Count - first));
  PixelCoordinate pixels[kMaxChunk];
  for (int k = 0; k < n; ++k) pixels[k] = Plan(first + k);
  uint8_t* out = Slot(chunk);
  // The evaluation itself watches the cancel flag.
  const std::atomic<bool>* cancel = stop ? stop : &Cancelled;
  EvaluatePixels(Path, Context, pixels, n, out, nullptr, cancel);
  return !cancel->load(std::memory_order_relaxed);
}

void SampleStreamState::RunPiece(EvaluationPool&, std::unique_lock<std::mutex>& lock) {
  const int64_t chunk = NextClaim++;
  lock.unlock();
  const bool done = Evaluate(chunk);
  lock.lock();
  if (done && !Cancelled) {
    SlotChunk[std::size_t(chunk % Slots)] = chunk;
    if (chunk == Awaited) {
      Awaited = -1;
      Ready.notify_all();
    }
  }
}

SampleStream::SampleStream(EvaluationPool& pool, const EvaluationContext& context,
                           EvaluatorPath path, int64_t count, SamplePlan plan)
    : pool_(pool),
      state_(std::make_shared<SampleStreamState>(context, path, count, std::move(plan),
                                                 pool.Threads())) {
  pool_.Register(state_);
}

SampleStream::~SampleStream() {
  pool_.Unregister(state_.get());
}

int64_t SampleStream::Count() const {
  return state_->Count;
}

PixelCoordinate SampleStream::Planned(int64_t index) const {
  return state_->Plan(index);
}

int SampleStream::Take(int64_t index, const std::function<bool()>& keepWaiting,
                       const std::atomic<bool>* stop) {
  SampleStreamState& s = *state_;
  const int64_t chunk = index / s.ChunkSize;
  if (chunk != s.TakenChunk) {
    std::unique_lock<std::mutex> lock(pool_.Mutex());
    const bool wasFull = !s.Claimable();
    s.ConsumedBefore = chunk;  // frees the slots of every earlier chunk
    if (wasFull && s.Claimable()) pool_.WorkChanged();
    while (s.SlotChunk[std::size_t(chunk % s.Slots)] != chunk) {
      if (!pool_.HasWorkers()) {
        // Nothing else runs that could end the stream meanwhile: only `stop` can.
        const int64_t claimed = s.NextClaim++;
        lock.unlock();
        const bool evaluated = s.Evaluate(claimed, stop);
        lock.lock();
        if (!evaluated) {
          --s.NextClaim;
          return -1;
        }
        s.SlotChunk[std::size_t(claimed % s.Slots)] = claimed;
        continue;
      }
      s.Awaited = chunk;
      if (s.Ready.wait_for(lock, kPollInterval) == std::cv_status::timeout) {
        lock.unlock();
        const bool wait = keepWaiting();
        lock.lock();
        if (!wait) return -1;
      }
    }
    s.TakenChunk = chunk;
  }
  return s.Slot(chunk)[index - chunk * s.ChunkSize];
}

}  // namespace vexalon
