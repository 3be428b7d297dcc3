// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tile_render.h"

#include "engine/pixel_evaluator.h"
#include "engine/sample_source.h"

namespace vexalon {

void RenderTile(const ParameterRecord& parameters, int width, int height,
                const PictureRegion& region, EvaluationPool* pool, HeadlessHost& host) {
  // As a calculation of the whole picture starts: both records equal, the whole size.
  const EvaluationContext context = MakeEvaluationContext(parameters, parameters, width, height);
  const auto poll = [&host] {
    host.DispatchPendingEvents();
    return true;
  };
  host.ClearImage();
  SampleSource samples(context, pool, EvaluatorPath::Vector, poll);
  const RenderRun run{samples, host.Surface(), width, height, poll};
  RunRegionScan(run, parameters, region);
}

}  // namespace vexalon
