// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "common/io_result.h"
#include "engine/evaluation_pool.h"
#include "jobs/picture_sink.h"
#include "jobs/render_settings.h"

namespace vexalon {

// How a render is watched, whatever its kind.
struct RenderWatch {
  // Polled while it renders: true ends the render.
  std::function<bool()> QuitRequested;
  // When set and true, the render ends within one orbit.
  const std::atomic<bool>* Stop = nullptr;
  // Samples rendered so far, of all.
  std::function<void(uint64_t done, uint64_t total)> OnProgress;
};

// How one kind of picture is made (RenderKind): PictureRender keeps one of each and hands each
// render to the one of its settings' kind. The lit picture and the mesh come in as one more
// each.
class KindRenderer {
 public:
  virtual ~KindRenderer() = default;

  // What this kind refuses of the settings, before anything is read or written: false with the
  // message a run shows. Both programs ask it (PictureRender::Check), so that they refuse alike.
  virtual bool Check(const RenderSettings& settings, std::string& error) const = 0;

  // What a render of these settings needs before anything is written (an image, say), made
  // before the evaluation threads take their share of the memory; a failure with its message
  // (ENOMEM when memory is short).
  virtual IoResult Prepare(const RenderSettings& settings) = 0;

  // Renders the prepared settings' picture into the sink, evaluating on the pool. False when
  // the watch stopped it. May throw std::bad_alloc, and passes on what the sink throws.
  virtual bool Render(const RenderSettings& settings, EvaluationPool& pool,
                      const RenderWatch& watch, PictureSink& sink) = 0;
};

}  // namespace vexalon
