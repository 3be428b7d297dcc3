// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/lit_calculation.h"
#include "desktop/run_picture.h"
#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "image/indexed_image.h"

namespace vexalon {

// What one run draws, copied from the window at its start so that the window may go on
// changing its own: the settings, the size of the picture drawn (its samples' with
// smoothing) and the colours it reads back in.
struct CalculationRequest {
  CalculationSettings Settings;
  int Width = 1, Height = 1;
  ColorTable Table{};
  // The pixels are handed on once, when the picture is complete, not as they are drawn: a
  // draft drawn off screen, to be swapped in whole.
  bool WholeAtTheEnd = false;
  // A lit picture instead of a classic one: what it draws (the settings above are not read).
  std::shared_ptr<const LitRequest> Lit;
};

// The window's side of the calculation: what the next run draws, and whether one runs.
struct WindowCalculation : CalculationSettings {
  uint16_t Calculating = 0;
};

enum class RunEnd { Finished, Stopped, OutOfMemory };

// The window's calculations, on a thread of their own, in the manner of the render thread of
// Qt's Mandelbrot example. The window asks for a run (Start); a run asked for while another
// goes on replaces it, and Stop ends it: either sets the restart flag, which the running
// calculation reads at its next poll (and its evaluations within one orbit). A run draws
// into a picture of its own (RunPicture); every few milliseconds, and at its end, it hands
// what it drew to the user-interface thread through a mailbox and a queued call, and there
// it is delivered as the signals below, for the current run only. The thread touches
// nothing of the window, and no event is handled inside a calculation.
class CalculationThread : public QObject {
  Q_OBJECT

 public:
  // `threads` evaluating threads, as EvaluationPool counts them.
  explicit CalculationThread(int threads = EvaluationPool::DefaultThreads(),
                             QObject* parent = nullptr);
  // A running calculation ends within one orbit, then the thread.
  ~CalculationThread() override;

  // Starts a run of the request; one that runs gives way to it, and nothing more of that one
  // is delivered. Returns the run's number.
  uint64_t Start(const CalculationRequest& request);
  // The running run ends at its next poll; nothing more of it is delivered.
  void Stop();
  // The colours have changed: the running calculation reads its picture back in these from
  // its next poll on, as the edge trace's choices must follow the table on the screen.
  void SetColours(const ColorTable& table);

  // The run whose pixels and end are still to be delivered: the last started, 0 once it has
  // been stopped or has ended.
  uint64_t CurrentRun() const { return current_; }
  // What the last lit run that ended did, as delivered with its end.
  const LitWork& LastLitWork() const { return lastLitWork_; }

 signals:
  // On the user-interface thread: pixels the current run drew, in the order drawn.
  void PixelsDrawn(const DrawnPixels& pixels);
  // On the user-interface thread: tiles of a lit picture the current run drew, or its progress.
  void LitDrawnReady(const LitDrawn& drawn);
  // On the user-interface thread: the current run has ended; its pixels have all come.
  void RunEnded(RunEnd end);

 private:
  class Host;
  struct Job {
    uint64_t Run = 0;
    CalculationRequest Request;
  };
  struct Mail {
    uint64_t Run = 0;
    std::optional<DrawnPixels> Pixels;
    std::optional<LitDrawn> Lit;
    std::optional<RunEnd> End;
    LitWork Work;  // with the end of a lit run
  };

  // The calculation thread.
  void Loop();
  RunEnd Calculate(CalculationControl& control, Host& host, const Job& job);
  RunEnd CalculateLit(const Job& job);
  // A lit run's post: unless `whole`, only once the window has taken the last.
  bool PostLit(LitDrawn& drawn, bool whole);
  // The colours given last, if they are new, become the picture's.
  void AdoptColours();
  // What the run drew since the last post goes to the window; unless `last`, only once the
  // window has taken the last post, so that a busy window is never flooded.
  void PostPixels(uint64_t run, double seconds, bool last);
  void Post(Mail mail);

  // The user-interface thread.
  void DeliverMail();

  std::mutex mutex_;  // guards next_, abort_ and colours_
  std::condition_variable wake_;
  std::optional<Job> next_;  // asked for and not yet begun
  bool abort_ = false;       // the thread is to end
  // The running calculation is to end: stopped, replaced, or the thread ending.
  std::atomic<bool> restart_{false};
  ColorTable colours_{};
  std::atomic<bool> coloursChanged_{false};

  std::mutex mailMutex_;  // guards mail_
  std::deque<Mail> mail_;

  uint64_t lastRun_ = 0;  // the user-interface thread's alone
  uint64_t current_ = 0;
  LitWork lastLitWork_;

  EvaluationPool pool_;
  RunPicture picture_;  // the calculation thread's alone
  LitCalculation lit_;  // the calculation thread's alone
  std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace vexalon
