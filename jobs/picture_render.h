// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/io_result.h"
#include "engine/evaluation_pool.h"
#include "jobs/kind_renderer.h"
#include "jobs/output_formats.h"
#include "jobs/picture_sink.h"
#include "jobs/render_settings.h"

namespace vexalon {

// How a render ended. `Stopped`: the watch asked it to stop, and the sink holds part of the
// picture, which must not be written. Otherwise `Result` is the failure, if any: no memory
// (ENOMEM, "not enough memory to render ..."), or the sink's, which could not begin.
struct RenderOutcome {
  bool Stopped = false;
  IoResult Result;
};

// The one way both programs render a picture of any kind into a sink: stills, tiles, animation
// frames and thumbnails. It owns the evaluation threads (made once, kept while the thread count
// stays), a renderer of each kind (jobs/kind_renderer.h; the indexed one keeps its image while
// the size stays), the progress throttle and the message for memory that runs out. A new kind
// is one more value of RenderKind and one more renderer in MakeKinds.
class PictureRender {
 public:
  PictureRender();
  ~PictureRender();
  PictureRender(const PictureRender&) = delete;
  PictureRender& operator=(const PictureRender&) = delete;

  // Polled while it renders: true ends the render.
  std::function<bool()> QuitRequested;
  // When set and true, the render ends within one orbit.
  const std::atomic<bool>* Stop = nullptr;
  // Samples rendered so far, of all; at most every 100 ms.
  std::function<void(uint64_t done, uint64_t total)> OnProgress;

  // What a render of the settings asks of its kind (KindRenderer::Check) and of its output,
  // before anything is read or written; `depthGiven`: a depth was asked for, which only smooth
  // and lit pictures have; `output`, where there is one: whether its format holds the picture.
  // False with a message.
  bool Check(const RenderSettings& settings, const OutputFormat* output, bool depthGiven,
             std::string& error) const;

  // Makes what a render of these settings needs, before anything is written: the evaluation
  // threads and an indexed picture's image. Fails with ENOMEM and "cannot allocate an image of
  // W x H pixels", or with the message of a smooth picture too large for its samples.
  IoResult Prepare(const RenderSettings& settings);

  // Renders the settings' picture into the sink, prepared first where needed.
  RenderOutcome Render(const RenderSettings& settings, PictureSink& sink);

  // The evaluation threads that run: fewer than asked for where the system started fewer.
  int Threads() const { return pool_ ? pool_->Threads() : 0; }

 private:
  void MakeKinds();

  std::unique_ptr<EvaluationPool> pool_;
  int poolThreads_ = 0;                                            // asked for
  std::array<std::unique_ptr<KindRenderer>, kRenderKinds> kinds_;  // by RenderKind
};

}  // namespace vexalon
