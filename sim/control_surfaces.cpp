/*
 * Commands only set a target; the actual level follows at a limited rate when the move function
 * runs.
 */
#include "sim/control_surfaces.h"

#include <algorithm>
#include <cmath>

namespace kst::sim {
namespace {
constexpr double kSurfaceRate_pers = 1.0;
}

void setSurfaceTarget(ControlSurfaceLevels& surfaces, int type, double level) {
    // Clamp passes NaN through, and with a NaN target the closeness test in moveControlSurfaces
    // would fail at every step, so the level would run past its range.
    if (type < 0 || type >= kSurfaceTypes || std::isnan(level)) return;
    surfaces.target[type] = std::clamp(level, -1.0, 1.0);
}

void moveControlSurfaces(ControlSurfaceLevels& surfaces, const ControlSurfaceInput& in) {
    const double maxMove = kSurfaceRate_pers * in.step_s;
    for (int i = 0; i < kSurfaceTypes; ++i) {
        const double gap = surfaces.target[i] - surfaces.level[i];
        surfaces.level[i] = std::fabs(gap) <= maxMove ? surfaces.target[i]
                                                      : surfaces.level[i] + std::copysign(maxMove, gap);
    }
}

}  // namespace kst::sim
