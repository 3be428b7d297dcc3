// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>

namespace vexalon {

class EvaluationPool;

// Runs work(0) .. work(count - 1) on the pool's workers, or on the calling thread when there is
// no pool or it has no workers (a pool whose threads would not start). done(tile) is called on
// the calling thread after each tile, in the order the tiles finish. Work and done check
// `stop` (when given): once it is set, no tile starts any more, work(tile, ...) is told through
// its own flag and returns early, and RunTiles returns false after every running tile ended.
// Tiles that stopped early are not reported done.
using TileWork = std::function<bool(int tile, const std::atomic<bool>& stop)>;
bool RunTiles(EvaluationPool* pool, int count, const TileWork& work,
              const std::function<void(int tile)>& done, const std::atomic<bool>* stop);

}  // namespace vexalon
