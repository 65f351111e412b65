// How a frame's step is propagated: the host's sub-steps, the gear at any step the host can
// take, and the heading of a vessel leaving its pad.
#include <cmath>

#include <gtest/gtest.h>

#include "sim/substeps.h"
#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;
using test::kDeg;

// The first level (0.1 s) integrates with second-order Runge-Kutta, the levels above with
// fourth order.
TEST(SubSteps, AStepGoesToTheFirstLevelThatCoversItInTenSubSteps) {
    struct Case {
        double step_s;
        int count;
        int order;
    };
    for (const Case c : {Case{1.0 / 60, 1, 2}, Case{0.1, 1, 2}, Case{1.0 / 6, 2, 2}, Case{1.0, 10, 2},
                         Case{1.0 / 0.6, 1, 4}, Case{10.0, 5, 4}, Case{25.0, 2, 4}, Case{10000.0, 5, 4}}) {
        SCOPED_TRACE(c.step_s);
        const SubSteps s = hostSubSteps(c.step_s);
        EXPECT_EQ(s.count, c.count);
        EXPECT_DOUBLE_EQ(s.step_s * s.count, c.step_s);
        EXPECT_EQ(s.rungeKuttaOrder, c.order);
    }
}

// A vessel set down on its gear with no thrust comes to rest where it touched and stays
// there, whatever the step: the frame's real time times the time acceleration.
TEST(Ground, ParkedVesselStaysParkedOverAGridOfStepsAndTimeAccelerations) {
    for (double frame_s : {1.0 / 144, 1.0 / 60, 1.0 / 30, 0.07, 0.1}) {
        for (double accel : {1.0, 10.0, 100.0, 1000.0}) {
            const double step_s = frame_s * accel;
            SCOPED_TRACE(testing::Message() << "frame " << frame_s << " s at " << accel << "x");
            StartState start = test::inFlight(3.0, 0.0);
            start.climbRate_mps = -0.5;
            SimVessel v(defaultVessel(), start, 0.0);
            const double lng = v.flight().longitude, lat = v.flight().latitude;
            double t = 0.0;
            auto fly = [&](double until_s) {
                for (; t < until_s; t += step_s) v.step(t, step_s);
            };
            fly(600.0);
            ASSERT_TRUE(std::isfinite(v.flight().altitude_m));
            ASSERT_TRUE(v.landed());
            // It may slide a little in the frame it settles in, at a few mm/s (the friction
            // that holds it on the turning Earth), and not at all once it rests.
            const double moved_m = std::hypot((v.flight().longitude - lng) * std::cos(lat), v.flight().latitude - lat) *
                                   kEarthRadius_m;
            EXPECT_LT(moved_m, 0.5);
            const FlightState rested = v.flight();
            fly(t + 3600.0);
            EXPECT_TRUE(v.landed());
            EXPECT_NEAR(v.flight().longitude, rested.longitude, 1e-10);  // 0.6 mm: rounding only
            EXPECT_NEAR(v.flight().latitude, rested.latitude, 1e-10);
            EXPECT_NEAR(v.heightAboveGround(), 2.5, 0.1);
        }
    }
}

// The host's vessel leaves its pad without turning, so its heading creeps with the Earth's
// turn under it (clockwise in the north, anticlockwise in the south), at every frame rate.
TEST(Ground, HeadingOfAVerticalClimbCreepsWithTheEarthsTurn) {
    for (double latDeg : {28.52, -31.0}) {
        for (double frame_s : {1.0 / 144, 1.0 / 60, 1.0 / 30}) {
            SCOPED_TRACE(testing::Message() << "latitude " << latDeg << ", frame " << frame_s << " s");
            SimVessel v(defaultVessel(), test::onGround(-80.0, latDeg, 0.0), 0.0);
            v.setThrusterGroupLevel(2, 1.0);
            v.activateNavmode(2);
            double t = 0.0;
            for (; t < 8.0; t += frame_s) v.step(t, frame_s);
            EXPECT_GT(v.heightAboveGround(), 15.0);
            const double expected = kEarthRotation_radps * std::sin(latDeg * kDeg) * t;
            const double heading = std::remainder(v.flight().heading, 2 * kPi);
            EXPECT_GT(heading / expected, 0.5);
            EXPECT_LT(heading / expected, 1.5);
        }
    }
}

}  // namespace
}  // namespace kst::sim
