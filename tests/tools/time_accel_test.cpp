// The pilot's schedule of time accelerations: what a `--time-accel` text means, and the key
// presses that carry a change out.
#include <gtest/gtest.h>

#include <vector>

#include "fly/time_accel.h"

namespace kst::tools {
namespace {

TEST(TimeAccel, ParsesFactorsModesAndTimes) {
    const std::vector<TimeAccelChange> c = parseTimeAccel("10,100@cruise,1@descent,0.1@600.5s");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].factor, 10.0);
    EXPECT_EQ(c[0].mode, -1);
    EXPECT_LT(c[0].time_s, 0.0);
    EXPECT_EQ(c[1].mode, 3);
    EXPECT_EQ(c[2].factor, 1.0);
    EXPECT_EQ(c[2].mode, 4);
    EXPECT_EQ(c[3].factor, 0.1);
    EXPECT_EQ(c[3].time_s, 600.5);
    for (const char* bad : {"", "0.05", "100001", "10@", "10@Cruise", "10@s", "10@1e400s", "x", "10,,1", "+10"}) {
        EXPECT_THROW(parseTimeAccel(bad), std::runtime_error) << bad;
    }
}

// Each frame one press of ten up or down, as the host's keys; the rest of a factor that is
// no power of ten away at once; a change waits for its moment and for the one before it.
TEST(TimeAccel, PilotPressesOncePerFrameInTheScheduleOrder) {
    TimeAccelPilot pilot(parseTimeAccel("100@cruise,1@descent,30@1000s"));
    double accel = 1.0;
    std::vector<double> set;
    auto frame = [&](double time_s, int mode) {
        if (const auto f = pilot.act(time_s, mode, accel)) set.push_back(accel = *f);
    };
    frame(0, 1);
    frame(1, 2);
    EXPECT_TRUE(set.empty());
    frame(2, 3);
    frame(3, 3);
    frame(4, 3);
    EXPECT_EQ(set, (std::vector<double>{10, 100}));
    frame(1100, 3);  // the time of the third change has come, but the second waits for its mode
    EXPECT_EQ(set.size(), 2u);
    for (double t = 1200; t < 1205; ++t) frame(t, t == 1200 ? 4 : 6);  // the presses go on after the mode
    EXPECT_EQ(set, (std::vector<double>{10, 100, 10, 1, 10, 30}));
}

}  // namespace
}  // namespace kst::tools

namespace kst::tools {
namespace {

// The module's guard brings the figure down between two presses: the pilot leaves it there
// and goes on to the next change of the schedule.
TEST(TimeAccel, PilotLeavesAChangeThatSomeoneElseUndid) {
    TimeAccelPilot pilot(parseTimeAccel("1000,1@descent"));
    EXPECT_EQ(pilot.act(0, 1, 1.0), 10.0);
    EXPECT_EQ(pilot.act(1, 1, 10.0), 100.0);
    EXPECT_EQ(pilot.act(2, 1, 30.0), std::nullopt);  // lowered to 30 by the lift-off's guard
    EXPECT_EQ(pilot.act(3, 3, 30.0), std::nullopt);
    EXPECT_EQ(pilot.act(4, 4, 30.0), 3.0);
    EXPECT_EQ(pilot.act(5, 4, 3.0), 1.0);
}

}  // namespace
}  // namespace kst::tools
