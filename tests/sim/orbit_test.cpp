// Flight in vacuum (500 km up, where the air is far too thin to matter) against the
// two-body solution.
#include <cmath>

#include <gtest/gtest.h>

#include "sim/earth.h"
#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;

constexpr double kHigh_m = 500e3;

// Time a body dropped from rest at r0 needs to fall to r, in a radial Kepler orbit.
double radialFallTime(double r0, double r) {
    const double x = r / r0;
    return std::sqrt(r0 * r0 * r0 / (2 * kEarthGM_m3ps2)) * (std::sqrt(x * (1 - x)) + std::acos(std::sqrt(x)));
}

// Position on the ellipse through (r0, v0) after t, by Kepler's equation.
Vector3d keplerPosition(const Vector3d& r0, const Vector3d& v0, double t) {
    const double mu = kEarthGM_m3ps2;
    const double a = 1.0 / (2.0 / r0.norm() - v0.squaredNorm() / mu);
    const Vector3d h = r0.cross(v0);
    const Vector3d eVec = v0.cross(h) / mu - r0.normalized();
    const double e = eVec.norm();
    const Vector3d p = eVec / e;
    const Vector3d q = h.normalized().cross(p);
    const double cosE0 = (1 - r0.norm() / a) / e;
    const double sinE0 = r0.dot(v0) / (e * std::sqrt(mu * a));
    const double E0 = std::atan2(sinE0, cosE0);
    const double M = E0 - e * std::sin(E0) + std::sqrt(mu / (a * a * a)) * t;
    double E = M;
    for (int i = 0; i < 50; ++i) E -= (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
    const double b = a * std::sqrt(1 - e * e);
    return a * (std::cos(E) - e) * p + b * std::sin(E) * q;
}

TEST(VacuumFlight, FreeFallFollowsTheRadialTwoBodySolution) {
    // Above the pole the surface does not move, so the vessel starts at rest.
    FlyingVessel f(test::inFlight(kHigh_m, 0.0, 0, 90.0, 0.0));
    ASSERT_NEAR(f.vessel->body().velocity_mps.norm(), 0.0, 1e-6);
    const double r0 = f.vessel->body().position_m.norm();
    f.run(300);
    const double r = f.vessel->body().position_m.norm();
    EXPECT_NEAR(radialFallTime(r0, r), 300.0, 1e-3);
    EXPECT_NEAR(f.vessel->flight().radialSpeed_mps, -std::sqrt(2 * kEarthGM_m3ps2 * (1 / r - 1 / r0)), 1e-3);
}

TEST(VacuumFlight, BallisticArcFollowsKeplerAndReportsItsApsides) {
    // Eastward, below orbital speed: an ellipse whose periapsis lies inside the Earth.
    FlyingVessel f(test::inFlight(kHigh_m, 6000.0, 90.0, 0.0, 0.0));
    const Vector3d r0 = f.vessel->body().position_m;
    const Vector3d v0 = f.vessel->body().velocity_mps;
    const double mu = kEarthGM_m3ps2;
    const double a = 1.0 / (2.0 / r0.norm() - v0.squaredNorm() / mu);
    const double e = (v0.cross(r0.cross(v0)) / mu - r0.normalized()).norm();
    EXPECT_NEAR(f.vessel->apoapsisDistance(), a * (1 + e), 1.0);
    EXPECT_NEAR(f.vessel->periapsisDistance(), a * (1 - e), 1.0);
    // Launched horizontally from its highest point.
    EXPECT_NEAR(f.vessel->apoapsisDistance(), r0.norm(), 1.0);

    f.run(300);  // still far above the air
    EXPECT_LT((f.vessel->body().position_m - keplerPosition(r0, v0, 300.0)).norm(), 0.1);
    EXPECT_NEAR(f.vessel->apoapsisDistance(), a * (1 + e), 1.0);
    EXPECT_NEAR(f.vessel->periapsisDistance(), a * (1 - e), 1.0);
    EXPECT_LT(f.vessel->heightAboveGround(), kHigh_m - 100e3);
    EXPECT_GT(f.vessel->heightAboveGround(), 300e3);
}

TEST(VacuumFlight, AtRestOnTheGroundTheOrbitIsTheSurfaceMotion) {
    FlyingVessel f(test::onGround(-52.775, 0.0));
    EXPECT_NEAR(f.vessel->body().velocity_mps.norm(), 464.58, 0.01);
    EXPECT_NEAR(f.vessel->apoapsisDistance(), kEarthRadius_m + 2.57, 0.01);
    EXPECT_LT(f.vessel->periapsisDistance(), 1e5);
}

}  // namespace
}  // namespace kst::sim
