/*
 * Derives the reported flight readings from one inertial body state. Position gives altitude and
 * the Earth-fixed coordinates, and the horizon axes at that position then serve the airspeed, the
 * attitude angles and the orbit. Vectors reported in vessel axes are first turned into the body
 * frame and then mirrored in z. Nothing is kept between calls: the caller passes in the previous
 * apoapsis.
 */
#include "sim/flight_state.h"

#include <algorithm>
#include <cmath>

#include "sim/earth.h"
#include "sim/frames.h"
#include "sim/orbit.h"

namespace kst::sim {

FlightState flightState(const FlightStateInput& in) {
    const RigidBodyState& b = *in.body;
    FlightState s;
    s.radius_m = b.position_m.norm();
    s.altitude_m = s.radius_m - kEarthRadius_m;
    const Vector3d fixed = inertialToEarthFixed(b.position_m, in.simTime_s);
    s.earthFixed_m = fixed;
    s.longitude = std::atan2(fixed.y(), fixed.x());
    s.latitude = std::asin(fixed.z() / s.radius_m);

    const HorizonAxes axes = horizonAxes(b.position_m);
    // The attitude turns body vectors into inertial ones; for a rotation matrix the transpose is
    // the inverse.
    const Eigen::Matrix3d toBody = b.attitude.toRotationMatrix().transpose();
    // On the ground the vessel moves with the surface exactly.
    const Vector3d air = in.landed ? Vector3d::Zero() : Vector3d(b.velocity_mps - surfaceVelocity(b.position_m));
    s.airVelocityBody_mps = mirrorZ(toBody * air);
    s.horizonAirspeed_mps = {air.dot(axes.east), air.dot(axes.up), air.dot(axes.north)};
    s.airspeed_mps = air.norm();
    s.radialSpeed_mps = b.velocity_mps.dot(axes.up);

    const Vector3d upInVessel = mirrorZ(toBody * axes.up);
    // Rounding can push the component just past 1, where asin would give NaN.
    s.pitch = std::asin(std::clamp(upInVessel.z(), -1.0, 1.0));
    s.bank = std::atan2(upInVessel.x(), upInVessel.y());
    const Vector3d nose = b.attitude * Vector3d(0, 0, -1);
    s.heading = std::atan2(nose.dot(axes.east), nose.dot(axes.north));
    // atan2 gives -π to π, so due west, -π/2, becomes 3π/2. A tiny negative angle plus 2π can
    // round to 2π itself, which the second test brings back to 0.
    if (s.heading < 0) s.heading += 2 * kPi;
    if (s.heading >= 2 * kPi) s.heading -= 2 * kPi;
    const Vector3d& v = s.airVelocityBody_mps;
    // With v.z 100 and v.y -10 (sinking through the air) this gives about +0.1 rad.
    s.angleOfAttack = -std::atan2(v.y(), v.z());
    s.slipAngle = -std::atan2(v.x(), v.z());
    s.angularVelocity_radps = mirrorZ(b.angularVelocity_radps);

    const OrbitOutput orbit = osculatingOrbit({b.position_m, b.velocity_mps, in.previousApoapsis_m, axes.up});
    s.apoapsis_m = orbit.apoapsis_m;
    s.periapsis_m = orbit.periapsis_m;
    return s;
}

}  // namespace kst::sim
