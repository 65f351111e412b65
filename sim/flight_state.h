// What the host reports about a vessel, derived from its inertial state: altitude, the
// air-relative velocity in the horizon and vessel frames, attitude angles, position and
// orbit. Angles follow the host: pitch = asin(up·nose), bank = atan2(u_x, u_y) with u the
// local up in vessel axes (positive: left wing down), heading clockwise from north,
// AOA = −atan2(v_y, v_z), slip = −atan2(v_x, v_z).
#pragma once

#include "sim/rigid_body.h"

namespace kst::sim {

struct FlightStateInput {
    const RigidBodyState* body = nullptr;
    double simTime_s = 0.0;
    bool landed = false;
    double previousApoapsis_m = 0.0;
};

struct FlightState {
    double altitude_m = 0.0;  // above the mean radius
    double radius_m = 0.0;
    double longitude = 0.0;
    double latitude = 0.0;
    Vector3d earthFixed_m = Vector3d::Zero();  // the position in the Earth-fixed frame
    Vector3d airVelocityBody_mps = Vector3d::Zero();  // host vessel frame
    Vector3d horizonAirspeed_mps = Vector3d::Zero();  // east, up, north
    double airspeed_mps = 0.0;
    double radialSpeed_mps = 0.0;  // of the inertial velocity, along the local vertical
    double pitch = 0.0;
    double bank = 0.0;
    double heading = 0.0;
    double angleOfAttack = 0.0;
    double slipAngle = 0.0;
    Vector3d angularVelocity_radps = Vector3d::Zero();  // host sense
    double apoapsis_m = 0.0;
    double periapsis_m = 0.0;
};

FlightState flightState(const FlightStateInput& in);

}  // namespace kst::sim
