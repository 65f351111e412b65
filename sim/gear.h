// Touchdown points on a sphere of ground: spring and damper along the local vertical,
// friction against sliding along and across the vessel's nose direction.
#pragma once

#include <vector>

#include "sim/rigid_body.h"

namespace kst::sim {

struct GearInput {
    const RigidBodyState* state = nullptr;
    const std::vector<TouchdownPointSpec>* points = nullptr;
    double groundRadius_m = 0.0;  // from the planet's centre
    double pointsReach_m = 0.0;   // touchdownReach_m(*points)
};

struct GearOutput {
    Vector3d force_N = Vector3d::Zero();    // inertial
    Vector3d torque_Nm = Vector3d::Zero();  // body frame (z aft)
    bool contact = false;
};

// The longest arm among the points, from the vessel's centre: what a vessel can reach the
// ground with, whatever its attitude. Fixed for a list, so worked out once per list.
double touchdownReach_m(const std::vector<TouchdownPointSpec>& points);

// No point reaches farther from the centre than its own arm: a vessel higher than its
// longest arm (and a metre for rounding) touches nothing, and the attitude is not needed.
constexpr double kGearClearance_m = 1.0;

inline bool clearOfGround(const GearInput& in) {
    return in.state->position_m.norm() > in.groundRadius_m + in.pointsReach_m + kGearClearance_m;
}

// The points' loads, for a vessel that is not clear of the ground.
GearOutput gearContact(const GearInput& in);

// Inline, as the integrator asks at every stage and a vessel in flight is clear.
inline GearOutput gear(const GearInput& in) { return clearOfGround(in) ? GearOutput{} : gearContact(in); }

}  // namespace kst::sim
