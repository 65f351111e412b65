// Osculating two-body orbit of an inertial state about Earth's centre.
#pragma once

#include "sim/earth.h"

namespace kst::sim {

struct OrbitInput {
    Vector3d position_m;
    Vector3d velocity_mps;
    double previousApoapsis_m;  // kept when the orbit is open
    Vector3d up;  // position_m.normalized(): the flight state has it already
};

struct OrbitOutput {
    double apoapsis_m;   // from Earth's centre
    double periapsis_m;
    double eccentricity;
};

// μ is GM alone: the vessel's mass is twenty orders of magnitude below Earth's.
OrbitOutput osculatingOrbit(const OrbitInput& in);

}  // namespace kst::sim
