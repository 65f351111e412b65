#include "sim/gear.h"

#include <algorithm>
#include <cmath>

#include "sim/earth.h"
#include "sim/frames.h"

namespace kst::sim {
namespace {

// Below this sliding speed friction grows linearly from zero, which keeps the stiff
// Coulomb law stable at a 1/60 s step.
constexpr double kFrictionRegularisation_mps = 0.2;

double friction(double coefficient, double normal, double speed) {
    return -coefficient * normal * std::clamp(speed / kFrictionRegularisation_mps, -1.0, 1.0);
}

}  // namespace

double touchdownReach_m(const std::vector<TouchdownPointSpec>& points) {
    double reach2 = 0.0;
    for (const TouchdownPointSpec& p : points) reach2 = std::max(reach2, p.position_m.squaredNorm());
    return std::sqrt(reach2);
}

GearOutput gearContact(const GearInput& in) {
    GearOutput out;
    const RigidBodyState& s = *in.state;
    const Eigen::Matrix3d toInertial = s.attitude.toRotationMatrix();
    const Vector3d nose = toInertial * Vector3d(0, 0, -1);
    // The ground moves under every point as it does under the vessel's centre: the Earth's
    // turn gives the points no slip of their own, so a vessel that stands without turning
    // leaves the ground without turning and its heading creeps with the Earth's turn
    // (+0.0x degree in the northern hemisphere through the vertical climb), as in the host.
    const Vector3d groundVelocity = surfaceVelocity(s.position_m);
    for (const TouchdownPointSpec& p : *in.points) {
        const Vector3d arm = mirrorZ(p.position_m);
        const Vector3d point = s.position_m + toInertial * arm;
        const double penetration = in.groundRadius_m - point.norm();
        if (penetration <= 0.0) continue;
        out.contact = true;
        const Vector3d up = point.normalized();
        const Vector3d pointVelocity = s.velocity_mps + toInertial * s.angularVelocity_radps.cross(arm) - groundVelocity;
        const double sinkSpeed = pointVelocity.dot(up);
        const double normal = std::max(0.0, p.stiffness_Npm * penetration - p.damping_Nspm * sinkSpeed);
        Vector3d along = nose - nose.dot(up) * up;
        along = along.squaredNorm() > 1e-12 ? along.normalized() : up.unitOrthogonal();
        const Vector3d across = up.cross(along);
        const Vector3d force = normal * up +
                               friction(p.longitudinalFriction, normal, pointVelocity.dot(along)) * along +
                               friction(p.lateralFriction, normal, pointVelocity.dot(across)) * across;
        out.force_N += force;
        out.torque_Nm += arm.cross(toInertial.transpose() * force);
    }
    return out;
}

}  // namespace kst::sim
