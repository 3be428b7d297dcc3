// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/calculation_thread.h"

#include <QMetaObject>
#include <chrono>
#include <new>

namespace vexalon {

namespace {

// A run hands its pixels on at most this often: often enough for the picture to grow
// smoothly, seldom enough that the screen, not the copying, sets the pace.
constexpr std::chrono::milliseconds kPostInterval(10);

}  // namespace

// The calculation's host on the calculation thread: draws into the thread's picture, ends
// the run when the restart flag is set, and hands on the pixels between samples.
class CalculationThread::Host : public CalculationHost {
 public:
  explicit Host(CalculationThread& thread) : thread_(thread) {}

  void Begin(uint64_t run, bool wholeAtTheEnd) {
    run_ = run;
    wholeAtTheEnd_ = wholeAtTheEnd;
    start_ = std::chrono::steady_clock::now();
    nextPost_ = start_ + kPostInterval;
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  uint64_t Run() const { return run_; }

  int ImageWidth() const override { return thread_.picture_.Width(); }
  int ImageHeight() const override { return thread_.picture_.Height(); }
  RenderSurface& Surface() override { return thread_.picture_; }
  void ClearImage() override { thread_.picture_.Clear(); }
  // The window cleared and invalidated its own picture when it asked for the run.
  void InvalidateDisplay() override {}
  bool QuitPending() override { return thread_.restart_.load(std::memory_order_relaxed); }
  void DispatchPendingEvents() override {
    thread_.AdoptColours();
    if (wholeAtTheEnd_) return;
    // Called after every sample: the clock is the cheapest test there is.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextPost_) return;
    nextPost_ = now + kPostInterval;
    thread_.PostPixels(run_, Seconds(), false);
  }
  const std::atomic<bool>* StopFlag() override { return &thread_.restart_; }

 private:
  CalculationThread& thread_;
  uint64_t run_ = 0;
  bool wholeAtTheEnd_ = false;
  std::chrono::steady_clock::time_point start_{}, nextPost_{};
};

CalculationThread::CalculationThread(int threads, QObject* parent)
    : QObject(parent), pool_(threads), thread_([this] { Loop(); }) {}

CalculationThread::~CalculationThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abort_ = true;
    next_.reset();
    restart_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

uint64_t CalculationThread::Start(const CalculationRequest& request) {
  current_ = ++lastRun_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = Job{current_, request};
    restart_ = true;
    // The request holds the colours in force; a change given before it is no news.
    coloursChanged_ = false;
  }
  wake_.notify_one();
  return current_;
}

void CalculationThread::Stop() {
  current_ = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  next_.reset();
  restart_ = true;
}

void CalculationThread::SetColours(const ColorTable& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  colours_ = table;
  coloursChanged_ = true;
}

void CalculationThread::Loop() {
  Host host(*this);
  CalculationControl control(host);
  control.Pool = &pool_;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return abort_ || next_; });
      if (abort_) return;
      job = std::move(*next_);
      next_.reset();
      // Taken with the job: a stop or another job from now on ends this one.
      restart_ = false;
    }
    Mail end;
    end.Run = job.Run;
    end.End = job.Request.Lit ? CalculateLit(job) : Calculate(control, host, job);
    if (job.Request.Lit) end.Work = lit_.LastWork();
    Post(std::move(end));
  }
}

RunEnd CalculationThread::Calculate(CalculationControl& control, Host& host, const Job& job) {
  static_cast<CalculationSettings&>(control) = job.Request.Settings;
  host.Begin(job.Run, job.Request.WholeAtTheEnd);
  try {
    picture_.Prepare(job.Request.Width, job.Request.Height, job.Request.Table);
  } catch (const std::bad_alloc&) {
    return RunEnd::OutOfMemory;
  }
  AdoptColours();
  RunEnd end = RunEnd::Stopped;
  try {
    end = control.Start() ? RunEnd::Finished : RunEnd::Stopped;
  } catch (const std::bad_alloc&) {
    end = RunEnd::OutOfMemory;  // what was drawn so far stays
  }
  // What a stopped or replaced run drew since its last post would not be shown.
  if (!restart_) PostPixels(job.Run, host.Seconds(), true);
  return end;
}

RunEnd CalculationThread::CalculateLit(const Job& job) {
  const LitCalculation::Poster post = [this](LitDrawn& drawn, bool whole) {
    return PostLit(drawn, whole);
  };
  try {
    return lit_.Run(job.Run, *job.Request.Lit, pool_, restart_, post) ? RunEnd::Finished
                                                                      : RunEnd::Stopped;
  } catch (const std::bad_alloc&) {
    return RunEnd::OutOfMemory;  // what was drawn so far stays
  }
}

bool CalculationThread::PostLit(LitDrawn& drawn, bool whole) {
  // What a stopped or replaced run drew would not be shown.
  if (restart_) return false;
  if (!whole) {
    std::lock_guard<std::mutex> lock(mailMutex_);
    if (!mail_.empty()) return false;  // the window is still busy with the last post
  }
  Mail mail;
  mail.Run = drawn.Run;
  mail.Lit = std::move(drawn);
  Post(std::move(mail));
  return true;
}

void CalculationThread::AdoptColours() {
  if (!coloursChanged_.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  coloursChanged_ = false;
  picture_.SetTable(colours_);
}

void CalculationThread::PostPixels(uint64_t run, double seconds, bool last) {
  if (!last) {
    if (!picture_.HasNews()) return;
    std::lock_guard<std::mutex> lock(mailMutex_);
    if (!mail_.empty()) return;  // the window is still busy with the last post
  }
  Mail mail;
  mail.Run = run;
  mail.Pixels.emplace();
  picture_.TakeDrawn(*mail.Pixels);
  mail.Pixels->Run = run;
  mail.Pixels->Seconds = seconds;
  Post(std::move(mail));
}

void CalculationThread::Post(Mail mail) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mailMutex_);
    first = mail_.empty();
    mail_.push_back(std::move(mail));
  }
  // One queued call for whatever the mailbox holds when it comes; dropped with this object.
  if (first)
    QMetaObject::invokeMethod(
        this, [this] { DeliverMail(); }, Qt::QueuedConnection);
}

void CalculationThread::DeliverMail() {
  std::deque<Mail> mail;
  {
    std::lock_guard<std::mutex> lock(mailMutex_);
    mail.swap(mail_);
  }
  for (Mail& m : mail) {
    // A run stopped or replaced since it posted is delivered no more.
    if (m.Run != current_) continue;
    if (m.Pixels) emit PixelsDrawn(*m.Pixels);
    if (m.Lit) emit LitDrawnReady(*m.Lit);
    if (m.End && m.Run == current_) {
      current_ = 0;
      lastLitWork_ = m.Work;
      emit RunEnded(*m.End);
    }
  }
}

}  // namespace vexalon
