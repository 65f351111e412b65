// How the host cuts a frame's step for the propagation of a vessel's state: each integrator
// level has a time target, and a step goes to the first level that covers it in at most ten
// sub-steps of its target; the sub-steps are then equal parts of the step. Thrust and the
// navigation modes act once per frame, outside this cut.
#pragma once

namespace kst::sim {

struct SubSteps {
    int count = 1;
    double step_s = 0.0;     // each
    int rungeKuttaOrder = 2;  // of the level's integrator
};

// The host's levels: second-order Runge-Kutta at the first (0.1 s), as the host, then fourth
// order at every level above, where the host goes on to sixth and eighth order at 20 s and
// 200 s (coarser here, at steps of hours of time acceleration that no trip flies).
constexpr double kLevelTargets_s[] = {0.1, 2.0, 20.0, 200.0, 2000.0};
constexpr int kFirstLevelOrder = 2;
constexpr int kHigherLevelsOrder = 4;
constexpr int kMaxSubSteps = 10;

SubSteps hostSubSteps(double step_s);

}  // namespace kst::sim
