#include "sim/substeps.h"

#include <algorithm>
#include <cmath>

namespace kst::sim {

SubSteps hostSubSteps(double step_s) {
    int count = kMaxSubSteps;
    for (double target : kLevelTargets_s) {
        // A step a hair over a whole number of targets takes no extra sub-step for it.
        const int needed = static_cast<int>(std::ceil(step_s / target - 1e-9));
        if (needed <= kMaxSubSteps) {
            count = std::max(needed, 1);
            break;
        }
    }
    return {count, step_s / count};
}

}  // namespace kst::sim
