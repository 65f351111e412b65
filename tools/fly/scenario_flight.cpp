#include "fly/scenario_flight.h"

#include <Eigen/Geometry>

#include "sim/earth.h"

namespace kst::tools {
namespace {

constexpr double kRadToDeg = 180.0 / sim::kPi;

// The simulated host's right-handed axes (z north) to the host's left-handed global axes (y
// north), and back: the same swap.
Eigen::Matrix3d swapYZ() {
    Eigen::Matrix3d p;
    p << 1, 0, 0, 0, 0, 1, 0, 1, 0;
    return p;
}

// The host's vessel frame (+z forward) from the body frame (+z aft), and back.
Eigen::Matrix3d mirrorZ() { return Eigen::Vector3d(1, 1, -1).asDiagonal(); }

}  // namespace

SavedFlight savedFlight(const sim::RigidBodyState& body, double simTime_s) {
    const Eigen::Matrix3d toSave = swapYZ() * Eigen::AngleAxisd(-sim::earthAngle(simTime_s), Eigen::Vector3d::UnitZ()).toRotationMatrix();
    SavedFlight s;
    s.rpos_m = toSave * body.position_m;
    s.rvel_mps = toSave * body.velocity_mps;
    const Eigen::Matrix3d vesselToGlobal = toSave * body.attitude.toRotationMatrix() * mirrorZ();
    s.arot_deg = vesselToGlobal.eulerAngles(0, 1, 2) * kRadToDeg;
    s.vrot_degps = mirrorZ() * body.angularVelocity_radps * kRadToDeg;
    return s;
}

sim::RigidBodyState resumedBody(const SavedFlight& saved) {
    const Eigen::Vector3d a = saved.arot_deg / kRadToDeg;
    const Eigen::Matrix3d vesselToGlobal = (Eigen::AngleAxisd(a.x(), Eigen::Vector3d::UnitX()) *
                                            Eigen::AngleAxisd(a.y(), Eigen::Vector3d::UnitY()) *
                                            Eigen::AngleAxisd(a.z(), Eigen::Vector3d::UnitZ()))
                                               .toRotationMatrix();
    sim::RigidBodyState body;
    body.position_m = swapYZ() * saved.rpos_m;
    body.velocity_mps = swapYZ() * saved.rvel_mps;
    body.attitude = Eigen::Quaterniond(Eigen::Matrix3d(swapYZ() * vesselToGlobal * mirrorZ())).normalized();
    body.angularVelocity_radps = mirrorZ() * saved.vrot_degps / kRadToDeg;
    return body;
}

}  // namespace kst::tools
