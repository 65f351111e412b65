#include "sim/substeps.h"

#include <algorithm>
#include <cmath>

namespace kst::sim {

SubSteps hostSubSteps(double step_s) {
    int count = kMaxSubSteps;
    int order = kHigherLevelsOrder;
    for (double target : kLevelTargets_s) {
        // A step a hair over a whole number of targets takes no extra sub-step for it.
        const int needed = static_cast<int>(std::ceil(step_s / target - 1e-9));
        if (needed <= kMaxSubSteps) {
            count = std::max(needed, 1);
            order = target == kLevelTargets_s[0] ? kFirstLevelOrder : kHigherLevelsOrder;
            break;
        }
    }
    return {count, step_s / count, order};
}

}  // namespace kst::sim
