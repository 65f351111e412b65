// What the host reports on known motions, the navigation modes' laws, and the ground.
#include <cmath>

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;
using test::kDeg;

// Puts a vessel into a known state, lets the physics run where time is needed, and compares its
// reports with values worked out by hand. Most of the report tests read the start state directly,
// with no step flown, so they check conversions and signs alone. The navigation and ground tests
// instead run long enough for a controller or the gear to settle, then allow a small tolerance.
TEST(Reports, HorizonAirspeedIsEastUpNorthAndHeadingClockwiseFromNorth) {
    for (double headingDeg : {0.0, 90.0, 225.0, 330.0}) {
        SCOPED_TRACE(headingDeg);
        StartState start = test::inFlight(3000, 100.0, headingDeg);
        start.climbRate_mps = 5.0;
        FlyingVessel f(start);
        const host::Vec3 air = f.vessel->horizonAirspeed();
        // At heading 225° both x and z are −70.7 m/s, so a swapped axis or a wrong sign shows in
        // one of the four headings.
        EXPECT_NEAR(air.x, 100 * std::sin(headingDeg * kDeg), 1e-6);
        EXPECT_NEAR(air.y, 5.0, 1e-6);
        EXPECT_NEAR(air.z, 100 * std::cos(headingDeg * kDeg), 1e-6);
        EXPECT_NEAR(f.vessel->flight().heading, headingDeg * kDeg, 1e-9);
        EXPECT_NEAR(f.vessel->airspeed(), std::hypot(100.0, 5.0), 1e-6);
        // Climbing with the nose level: the flow comes from above.
        EXPECT_LT(f.vessel->angleOfAttack(), 0.0);
        EXPECT_NEAR(f.vessel->slipAngle(), 0.0, 1e-9);
    }
}

TEST(Reports, PitchAndBankSigns) {
    StartState start = test::inFlight(3000, 0.0, 40.0);
    start.pitch = 10 * kDeg;
    start.bank = 20 * kDeg;
    FlyingVessel f(start);
    EXPECT_NEAR(f.vessel->pitch(), 10 * kDeg, 1e-9);
    EXPECT_NEAR(f.vessel->bank(), 20 * kDeg, 1e-9);
    // Positive bank: the left wing tip (−x) is the lower one.
    const RigidBodyState& b = f.vessel->body();
    // Turns the wing tip offset into the frame of the position and uses the distance from Earth's
    // centre as height. At 20° of bank each tip is about 2.7 m off the centre's level.
    const double leftTip = (b.position_m + b.attitude * Vector3d(-8, 0, 0)).norm();
    const double rightTip = (b.position_m + b.attitude * Vector3d(8, 0, 0)).norm();
    EXPECT_LT(leftTip, rightTip);
}

TEST(Reports, SlipIsPositiveWhenMovingTowardsTheLeft) {
    StartState start = test::inFlight(3000, 100.0, 0.0);
    start.heading = 10 * kDeg;  // nose right of a path that was set along it...
    FlyingVessel f(start);
    f.vessel->setAttitudeRotLevel(1, -1.0);  // ...then yaw the nose further right
    // The slip starts at zero and the yaw command only turns the nose over time, so the sign
    // cannot be read without flying.
    f.run(2.0);
    EXPECT_GT(f.vessel->slipAngle(), 0.0);
}

TEST(NavModes, HorizonLevelBringsPitchAndBankToZero) {
    // Over the pole the ground below does not move, and at this height the air exerts next to no
    // torque. The vessel falls some 60 km during the run and is still far above the air at its
    // end.
    StartState start = test::inFlight(500e3, 0.0, 0, 90.0, 0.0);
    start.pitch = 25 * kDeg;
    start.bank = -40 * kDeg;
    FlyingVessel f(start);
    f.vessel->activateNavmode(2);
    EXPECT_TRUE(f.vessel->navmodeActive(2));
    f.run(120);
    EXPECT_NEAR(f.vessel->pitch(), 0.0, 0.5 * kDeg);
    EXPECT_NEAR(f.vessel->bank(), 0.0, 0.5 * kDeg);
    EXPECT_TRUE(f.vessel->navmodeActive(2));  // it never ends by itself
}

TEST(NavModes, HoldAltitudeHoldsTheActivationHeight) {
    FlyingVessel f(test::inFlight(300, 0.0));
    f.vessel->setThrusterGroupLevel(2, 0.95);
    f.vessel->activateNavmode(2);
    // Activated before the first step, so the height to hold is the 300 m of the start. Horizon
    // level is already on, which keeps the hover thrust pointing up.
    f.vessel->activateNavmode(7);
    f.run(120);
    EXPECT_NEAR(f.vessel->heightAboveGround(), 300.0, 1.0);
    EXPECT_NEAR(f.vessel->horizonAirspeed().y, 0.0, 0.1);
}

TEST(NavModes, ExclusionRules) {
    FlyingVessel f(test::inFlight(3000, 100.0));
    SimVessel& v = *f.vessel;
    // The calls form one sequence, each starting from the modes the last one left, so their order
    // matters. No step is flown between them: the rules apply within the call.
    v.activateNavmode(1);
    v.activateNavmode(7);
    // The active set goes from 1 and 7 to 2 and 7.
    v.activateNavmode(2);  // horizon level clears kill-rotation, hold altitude stays
    EXPECT_FALSE(v.navmodeActive(1));
    EXPECT_TRUE(v.navmodeActive(2) && v.navmodeActive(7));
    // The exclusion works one way: mode 2 removes mode 1, yet mode 1 joins mode 2.
    v.activateNavmode(1);  // kill-rotation keeps horizon level
    EXPECT_TRUE(v.navmodeActive(1) && v.navmodeActive(2));
    // Were this treated as a new activation, it would clear mode 1 again.
    v.activateNavmode(2);  // already active: nothing changes
    EXPECT_TRUE(v.navmodeActive(1));
    v.activateNavmode(3);  // prograde replaces horizon level
    EXPECT_FALSE(v.navmodeActive(2));
    EXPECT_TRUE(v.navmodeActive(3) && v.navmodeActive(7));
    v.deactivateNavmode(7);
    EXPECT_FALSE(v.navmodeActive(7));
    v.activateNavmode(0);
    EXPECT_FALSE(v.navmodeActive(3));
}

TEST(Ground, AVesselAtRestStaysAtRest) {
    FlyingVessel f(test::onGround());
    // Taken as a copy, so that it keeps the start values while the vessel flies on.
    const FlightState start = f.vessel->flight();
    f.run(600);
    const FlightState& now = f.vessel->flight();
    EXPECT_TRUE(f.vessel->groundContact());
    // Exact equality over 36000 steps: even a creep of one rounding error would fail.
    EXPECT_EQ(now.longitude, start.longitude);
    EXPECT_EQ(now.latitude, start.latitude);
    EXPECT_NEAR(now.altitude_m, 2.57, 1e-6);
    EXPECT_EQ(f.vessel->horizonAirspeed().x, 0.0);
    EXPECT_EQ(f.vessel->airspeed(), 0.0);
    EXPECT_EQ(f.vessel->propellantFlowRate(), 0.0);
}

TEST(Ground, ADroppedVesselSettlesToRestOnItsGear) {
    FlyingVessel f(test::inFlight(4.0, 0.0));
    f.run(20);
    EXPECT_TRUE(f.vessel->landed());
    EXPECT_TRUE(f.vessel->groundContact());
    // The drop is about 1.5 m; the tolerance covers the small difference between this height and
    // the 2.57 m of a vessel started on the ground.
    EXPECT_NEAR(f.vessel->heightAboveGround(), 2.5, 0.1);
    EXPECT_NEAR(f.vessel->pitch(), 0.0, 1 * kDeg);
    EXPECT_NEAR(f.vessel->bank(), 0.0, 1 * kDeg);
}

TEST(Ground, HoverLiftOffClimbsAndUsesPropellant) {
    FlyingVessel f(test::onGround());
    const double fuel = f.vessel->propellantMass();
    f.vessel->setThrusterGroupLevel(2, 1.0);
    f.run(10);
    EXPECT_FALSE(f.vessel->groundContact());
    EXPECT_GT(f.vessel->heightAboveGround(), 20.0);
    EXPECT_GT(f.vessel->horizonAirspeed().y, 3.0);
    // 232.3 kN at an exhaust velocity of 40 km/s.
    EXPECT_NEAR(f.vessel->propellantFlowRate(), 232.3e3 / 4.0e4, 0.05);
    // 232.3 kN / 40 km/s is 5.8 kg/s, so about 58 kg over the ten seconds.
    EXPECT_NEAR(fuel - f.vessel->propellantMass(), 10 * 232.3e3 / 4.0e4, 1.0);
}

}  // namespace
}  // namespace kst::sim
