// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/picture_render.h"

#include <cerrno>
#include <new>

#include "jobs/indexed_renderer.h"
#include "jobs/lit_renderer.h"
#include "jobs/mesh_renderer.h"
#include "jobs/progress_throttle.h"
#include "jobs/smooth_renderer.h"

namespace vexalon {

PictureRender::PictureRender() {
  MakeKinds();
}
PictureRender::~PictureRender() = default;

void PictureRender::MakeKinds() {
  kinds_[std::size_t(RenderKind::Indexed)] = std::make_unique<IndexedRenderer>();
  kinds_[std::size_t(RenderKind::Smooth)] = std::make_unique<SmoothRenderer>();
  kinds_[std::size_t(RenderKind::Mesh)] = std::make_unique<MeshRenderer>();
  kinds_[std::size_t(RenderKind::Lit)] = std::make_unique<LitRenderer>();
}

bool PictureRender::Check(const RenderSettings& settings, const OutputFormat* output,
                          bool depthGiven, std::string& error) const {
  const RenderKind kind = settings.Kind();
  if (depthGiven && settings.Samples == 0 && kind != RenderKind::Lit) {
    error = "--depth belongs to --supersample (or to a lit picture)";
    return false;
  }
  return kinds_[std::size_t(kind)]->Check(settings, error) &&
         (!output || OutputTakes(*output, settings, error));
}

IoResult PictureRender::Prepare(const RenderSettings& settings) {
  // The picture's memory first: threads that the memory left will not start leave their work
  // to the others.
  const IoResult prepared = kinds_[std::size_t(settings.Kind())]->Prepare(settings);
  const int threads = settings.EvaluationThreads();
  if (prepared && (!pool_ || poolThreads_ != threads)) {
    pool_.reset();
    pool_ = std::make_unique<EvaluationPool>(threads);
    poolThreads_ = threads;
  }
  return prepared;
}

RenderOutcome PictureRender::Render(const RenderSettings& settings, PictureSink& sink) {
  const std::string size = RenderedSizeText(settings);
  RenderOutcome outcome;
  outcome.Result = Prepare(settings);
  if (outcome.Result) outcome.Result = sink.Begin(settings, Threads());
  if (!outcome.Result) return outcome;
  RenderWatch watch;
  watch.QuitRequested = QuitRequested;
  watch.Stop = Stop;
  watch.OnProgress = ProgressThrottle(OnProgress);
  try {
    outcome.Stopped = !kinds_[std::size_t(settings.Kind())]->Render(settings, *pool_, watch, sink);
  } catch (const std::bad_alloc&) {
    outcome.Result = IoResult::Failure(ENOMEM, "not enough memory to render " + size);
  }
  return outcome;
}

}  // namespace vexalon
