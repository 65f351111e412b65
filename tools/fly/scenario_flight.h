// The vessel's state as a host scenario keeps it, and the numbers' formats: in flight
// RPOS, RVEL, AROT and VROT; on the ground POS and HEADING. The host's lines are in its global
// frame (left-handed, y along Earth's axis, relative to Earth's centre, not rotating with it)
// and in its vessel frame (left-handed, +z forward). The simulated host's global frame has no
// obliquity and its axes meet Earth's prime meridian at simulation time 0: a save writes the
// vectors in the axes Earth's meridian has at the save's instant, which are those of the
// resumed simulation's time 0 (docs/resume.md).
#pragma once

#include <Eigen/Core>

#include "sim/rigid_body.h"

namespace kst::tools {

struct SavedFlight {
    Eigen::Vector3d rpos_m = Eigen::Vector3d::Zero();       // RPOS
    Eigen::Vector3d rvel_mps = Eigen::Vector3d::Zero();     // RVEL, inertial
    Eigen::Vector3d arot_deg = Eigen::Vector3d::Zero();     // AROT: R = Rx(a) Ry(b) Rz(c), vessel to global
    Eigen::Vector3d vrot_degps = Eigen::Vector3d::Zero();   // VROT: angular rate in vessel axes, host sense
};

// The body's state at `simTime_s`, in the host's frames.
SavedFlight savedFlight(const sim::RigidBodyState& body, double simTime_s);
// The body's state in the inertial frame of simulation time 0.
sim::RigidBodyState resumedBody(const SavedFlight& saved);

// The digits each line is written with; a resumed trip starts from the rounded state.
namespace saved_digits {
constexpr int kRpos = 2;      // 1 cm
constexpr int kRvel = 4;      // 0.1 mm/s
constexpr int kArot = 4;      // 0.0001 degree
constexpr int kVrot = 4;      // 0.0001 degree/s
constexpr int kPos = 7;       // degrees of longitude and latitude, about 1 cm
constexpr int kHeading = 4;   // degrees
constexpr int kAlt = 3;
constexpr int kPrpLevel = 6;  // fraction of a tank
constexpr int kThLevel = 6;   // a thruster's stored level
constexpr int kLever = 4;     // the stock vessel's GEAR and RCOVER: state, speed
constexpr int kMjd = 10;
}  // namespace saved_digits

}  // namespace kst::tools
