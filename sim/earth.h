// Earth as the simulated host models it: a rotating sphere with point-mass gravity.
//
// Inertial frame (right-handed): X towards longitude 0 at simulation time 0, Y towards 90° E
// at time 0, Z towards the north pole. Earth turns about +Z. The real host's global frame is
// ecliptic and left-handed with the pole tilted by the obliquity; the simulated host keeps
// the equator in its X-Y plane, which no query the module makes can tell apart.
#pragma once

#include <cmath>

#include <Eigen/Geometry>

namespace kst::sim {

using Eigen::Vector3d;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kEarthRadius_m = 6371010.0;
constexpr double kEarthGM_m3ps2 = 3.986e14;
constexpr double kEarthRotation_radps = 7.29211e-5;

// Earth's rotation angle at a simulation time.
inline double earthAngle(double simTime_s) { return kEarthRotation_radps * simTime_s; }

// A point given by longitude, latitude (radians) and radius, in the rotating (Earth-fixed)
// frame, which coincides with the inertial frame at time 0.
inline Vector3d surfacePoint(double longitude, double latitude, double radius_m) {
    return radius_m * Vector3d(std::cos(latitude) * std::cos(longitude),
                               std::cos(latitude) * std::sin(longitude), std::sin(latitude));
}

// A turn about the pole, written out: the same figures as Eigen's angle-axis matrix about
// +Z (whose other terms are exact zeros), without forming the matrix.
inline Vector3d turnAboutPole(const Vector3d& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x() - s * v.y(), s * v.x() + c * v.y(), v.z()};
}

inline Vector3d earthFixedToInertial(const Vector3d& fixed, double simTime_s) {
    return turnAboutPole(fixed, earthAngle(simTime_s));
}

inline Vector3d inertialToEarthFixed(const Vector3d& inertial, double simTime_s) {
    return turnAboutPole(inertial, -earthAngle(simTime_s));
}

// Velocity of the co-rotating surface and atmosphere at an inertial position.
inline Vector3d surfaceVelocity(const Vector3d& position_m) {
    return Vector3d(0, 0, kEarthRotation_radps).cross(position_m);
}

// Local horizon axes at an inertial position: east, north, up (unit vectors).
struct HorizonAxes {
    Vector3d east;
    Vector3d north;
    Vector3d up;
};

inline HorizonAxes horizonAxes(const Vector3d& position_m) {
    HorizonAxes axes;
    axes.up = position_m.normalized();
    Vector3d east = Vector3d::UnitZ().cross(axes.up);
    // At a pole any east will do; pick the inertial Y axis.
    axes.east = east.squaredNorm() > 1e-20 ? east.normalized() : Vector3d::UnitY();
    axes.north = axes.up.cross(axes.east);
    return axes;
}

}  // namespace kst::sim
