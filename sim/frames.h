// The host's vessel frame is left-handed (+x right, +y up, +z forward). The simulated host
// integrates in a right-handed body frame with z pointing aft: every vector, positions,
// forces, torques and angular rates alike, changes between the two by negating z. The
// host's rules (torque = F × r, +ω_x nose up, +ω_y nose left, +ω_z roll right) are exactly
// the mirror image of right-handed mechanics, so this one flip carries them over.
#pragma once

#include <Eigen/Core>

#include "host/host.h"

namespace kst::sim {

inline Eigen::Vector3d mirrorZ(const Eigen::Vector3d& v) { return {v.x(), v.y(), -v.z()}; }
inline host::Vec3 toHost(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace kst::sim
