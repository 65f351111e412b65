/*
 * Moves a position by rate times step; the clamps make it land exactly on 0 or 1.
 */
#include "sim/levers.h"

#include <algorithm>

namespace kst::sim {

LeverOutput moveLever(const LeverInput& in) {
    const double travel = in.spec->rate_pers * in.step_s;
    const double position = in.deployed ? std::min(1.0, in.position + travel) : std::max(0.0, in.position - travel);
    return {position, position >= 1.0};
}

}  // namespace kst::sim
