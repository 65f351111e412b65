// Point-mass gravity of Earth.
#pragma once

#include "sim/earth.h"

namespace kst::sim {

struct GravityInput {
    Vector3d position_m;  // inertial, from Earth's centre
};

struct GravityOutput {
    Vector3d acceleration_mps2;
};

inline GravityOutput gravity(const GravityInput& in) {
    const double r = in.position_m.norm();
    return {-kEarthGM_m3ps2 / (r * r * r) * in.position_m};
}

}  // namespace kst::sim
