// How the host cuts a frame's step for the propagation of a vessel's state: each integrator
// level has a time target, and a step goes to the first level that covers it in at most ten
// sub-steps of its target; the sub-steps are then equal parts of the step. Thrust and the
// navigation modes act once per frame, outside this cut.
#pragma once

namespace kst::sim {

struct SubSteps {
    int count = 1;
    double step_s = 0.0;  // each
};

// The simulated host integrates every level with fourth-order Runge-Kutta, where the host
// uses second order at the first level (0.1 s): finer, and the same at the frame rates a
// pilot's machine gives at 1x.
constexpr double kLevelTargets_s[] = {0.1, 2.0, 20.0, 200.0, 2000.0};
constexpr int kMaxSubSteps = 10;

SubSteps hostSubSteps(double step_s);

}  // namespace kst::sim
