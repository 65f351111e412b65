// Six-degree-of-freedom rigid body in the inertial frame, integrated with second-order
// (midpoint) or fourth-order Runge-Kutta. Thrust and aerodynamic loads are held over a step in
// the body frame; gravity and the ground contact are evaluated at every stage.
#pragma once

#include <vector>

#include <Eigen/Geometry>

#include "sim/vessel_config.h"

namespace kst::sim {

struct RigidBodyState {
    Vector3d position_m = Vector3d::Zero();       // inertial
    Vector3d velocity_mps = Vector3d::Zero();     // inertial
    Eigen::Quaterniond attitude = Eigen::Quaterniond::Identity();  // body (z aft) to inertial
    Vector3d angularVelocity_radps = Vector3d::Zero();             // body (z aft)
};

struct RigidBodyInput {
    Vector3d bodyForce_N = Vector3d::Zero();   // body frame (z aft)
    Vector3d bodyTorque_Nm = Vector3d::Zero();
    double mass_kg = 1.0;
    Vector3d inertia_kgm2 = Vector3d::Ones();  // principal, body frame
    double step_s = 0.0;
    const std::vector<TouchdownPointSpec>* touchdownPoints = nullptr;
    double touchdownReach_m = 0.0;  // touchdownReach_m(*touchdownPoints)
    double groundRadius_m = 0.0;  // of the ground the touchdown points meet, from the centre
    int rungeKuttaOrder = 4;      // 2 or 4
};

RigidBodyState integrate(const RigidBodyState& state, const RigidBodyInput& in);

}  // namespace kst::sim
