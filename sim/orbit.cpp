#include "sim/orbit.h"

#include <cmath>

namespace kst::sim {

OrbitOutput osculatingOrbit(const OrbitInput& in) {
    const Vector3d& r = in.position_m;
    const Vector3d& v = in.velocity_mps;
    const double mu = kEarthGM_m3ps2;
    const Vector3d h = r.cross(v);
    const Vector3d e = v.cross(h) / mu - in.up;
    const double ecc = e.norm();
    const double semiLatus = h.squaredNorm() / mu;
    OrbitOutput out{in.previousApoapsis_m, semiLatus / (1.0 + ecc), ecc};
    // For an open orbit the host leaves the apoapsis at its last closed-orbit value.
    if (ecc < 1.0) out.apoapsis_m = semiLatus / (1.0 - ecc);
    return out;
}

}  // namespace kst::sim
