// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/evaluation_pool.h"
#include "engine/region_scan_renderer.h"
#include "render/headless_host.h"

namespace vexalon {

// Renders the region of the width x height picture with the plain scan into the host's image,
// which is the region's size: each pixel the index that a run of the whole picture gives it.
void RenderTile(const ParameterRecord& parameters, int width, int height,
                const PictureRegion& region, EvaluationPool* pool, HeadlessHost& host);

}  // namespace vexalon
