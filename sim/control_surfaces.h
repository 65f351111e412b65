// Control surface levels: each of the six types has a commanded target (clamped to -1..1)
// and an actual level that moves towards it at 1 unit/s and takes it exactly when within one
// step. Readings give the actual level. Levels exist for every type, with or without a
// surface of that type on the vessel.
#pragma once

#include <array>

namespace kst::sim {

constexpr int kSurfaceTypes = 6;
constexpr int kSurfaceSpeedBrake = 3;  // the host's flap type, the module's speed brake

struct ControlSurfaceLevels {
    std::array<double, kSurfaceTypes> target{};
    std::array<double, kSurfaceTypes> level{};
};

struct ControlSurfaceInput {
    double step_s = 0.0;
};

void setSurfaceTarget(ControlSurfaceLevels& surfaces, int type, double level);
void moveControlSurfaces(ControlSurfaceLevels& surfaces, const ControlSurfaceInput& in);

}  // namespace kst::sim
