/*
 * Turns a body's motion and the loads on it into its motion one step later. Each stage works out
 * rates from a trial state, and each trial state is advanced from the step's starting state, so a
 * stage needs the rates of the one before it. Nothing is kept between calls.
 */
#include "sim/rigid_body.h"

#include "sim/gear.h"
#include "sim/gravity.h"

namespace kst::sim {
namespace {

struct Derivative {
    Vector3d velocity;
    Vector3d acceleration;
    Eigen::Quaterniond attitudeRate;  // not normalised
    Vector3d angularAcceleration;
};

Derivative derivative(const RigidBodyState& s, const RigidBodyInput& in) {
    const GearOutput contact = gear({&s, in.touchdownPoints, in.groundRadius_m, in.touchdownReach_m});
    // The contact force is added without rotation, so it must already be inertial, while the
    // contact torque joins the body-frame torque.
    const Vector3d force = s.attitude * in.bodyForce_N + contact.force_N;
    const Vector3d torque = in.bodyTorque_Nm + contact.torque_Nm;
    const Vector3d& w = s.angularVelocity_radps;
    const Vector3d inertiaW = in.inertia_kgm2.cwiseProduct(w);
    Derivative d;
    d.velocity = s.velocity_mps;
    d.acceleration = force / in.mass_kg + gravity({s.position_m}).acceleration_mps2;
    // Euler's equation in principal axes: the cross term lets the spin change without torque when
    // the inertias differ. The division is per axis, so no inertia may be zero.
    d.angularAcceleration = (torque - w.cross(inertiaW)).cwiseQuotient(in.inertia_kgm2);
    const Eigen::Quaterniond omega(0.0, w.x(), w.y(), w.z());
    d.attitudeRate.coeffs() = 0.5 * (s.attitude * omega).coeffs();
    return d;
}

RigidBodyState advance(const RigidBodyState& s, const Derivative& d, double dt) {
    RigidBodyState out;
    out.position_m = s.position_m + d.velocity * dt;
    out.velocity_mps = s.velocity_mps + d.acceleration * dt;
    out.attitude.coeffs() = s.attitude.coeffs() + d.attitudeRate.coeffs() * dt;
    // The linear update stretches the quaternion, and rotating a vector with it assumes unit
    // length.
    out.attitude.normalize();
    out.angularVelocity_radps = s.angularVelocity_radps + d.angularAcceleration * dt;
    return out;
}

}  // namespace

RigidBodyState integrate(const RigidBodyState& s, const RigidBodyInput& in) {
    const double h = in.step_s;
    const Derivative k1 = derivative(s, in);
    const Derivative k2 = derivative(advance(s, k1, h / 2), in);
    // Any order other than 2 falls through to the fourth-order stages.
    if (in.rungeKuttaOrder == 2) return advance(s, k2, h);
    const Derivative k3 = derivative(advance(s, k2, h / 2), in);
    const Derivative k4 = derivative(advance(s, k3, h), in);
    Derivative sum;
    sum.velocity = (k1.velocity + 2 * k2.velocity + 2 * k3.velocity + k4.velocity) / 6;
    sum.acceleration = (k1.acceleration + 2 * k2.acceleration + 2 * k3.acceleration + k4.acceleration) / 6;
    sum.attitudeRate.coeffs() = (k1.attitudeRate.coeffs() + 2 * k2.attitudeRate.coeffs() +
                                 2 * k3.attitudeRate.coeffs() + k4.attitudeRate.coeffs()) / 6;
    sum.angularAcceleration = (k1.angularAcceleration + 2 * k2.angularAcceleration +
                               2 * k3.angularAcceleration + k4.angularAcceleration) / 6;
    return advance(s, sum, h);
}

}  // namespace kst::sim
