// Lift-off and turn to base.
#include "case_name.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Lift-off and turn to base are run frame by frame against a pad due north. With a bearing of 0
// the heading is itself the heading error, so expected yaw values can be read off it: 90 degrees
// gives 90 / 2 = 45. 300 km keeps the vessel clear of the 20 km radius inside which both modes
// behave differently.
class DepartureTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        // Pad due north: bearing exactly 0.
        host.bases = {{"North", {replay::ScriptPad{0.0, 0.1, 0, std::nullopt}}}};
        setDistanceToBase(300000.0);
    }
};

// Horizon level is switched on only when the host does not report it on, so the second frame sends
// nothing. The host keeps its navigation modes from one frame to the next.
TEST_F(DepartureTest, LiftoffRaisesHoverUntilTheHostReportsFullLevel) {
    v.altitude = 100.0;
    v.hoverLevel = 0.5;
    frame(kLiftoff);
    EXPECT_EQ(levels("IncThrusterGroupLevel", kHoverGroup), std::vector<double>{0.01});
    EXPECT_EQ(navmodeSwitches(), std::vector<std::string>{"+2"});  // horizon level ensured

    v.hoverLevel = 1.0;
    frame(kLiftoff);
    EXPECT_TRUE(levels("IncThrusterGroupLevel", kHoverGroup).empty());
    EXPECT_TRUE(navmodeSwitches().empty());  // horizon level already on
}

TEST_F(DepartureTest, LiftoffEngagesHoldAltitudeThenHandsOverWithoutEndingTheFrame) {
    v.elevation = 1400.0;  // an upland pad: hold altitude keeps the 200 m above the ground
    v.altitude = 1600.0;
    setHeadingDeg(90.0);
    frame(kLiftoff);
    // The target is the height above the ground, 1600 - 1400 = 200, not the altitude. It is sent
    // after the mode is switched on.
    EXPECT_EQ(navmodeSwitches(), (std::vector<std::string>{"+2", "+7", "=200"}));
    // The mode change waits until the host reports hold altitude on, which the next frame sees.
    EXPECT_EQ(autopilot.APpreset, kLiftoff);
    EXPECT_TRUE(levels("IncThrusterGroupLevel", kHoverGroup).empty());

    autopilot.announceStage = 1;
    autopilot.stewardessOn = 1;
    frame(kLiftoff);  // hold altitude now reported on
    EXPECT_EQ(autopilot.APpreset, kTurnToBase);
    EXPECT_EQ(played(), std::vector<int>{3});  // the rest of the frame still ran
    EXPECT_DOUBLE_EQ(lastYaw().value(), 45.0);
}

// Stage, announcement switch and heading are all set so that a full frame would play the boarding
// sound and yaw by 45. Below 20 m neither may happen.
TEST_F(DepartureTest, LiftoffBelowTwentyMetresResetsTheStageAndSkipsTheRest) {
    v.altitude = 19.9;
    autopilot.announceStage = 1;
    autopilot.stewardessOn = 1;
    setHeadingDeg(90.0);
    frame(kLiftoff);
    EXPECT_EQ(autopilot.announceStage, 1);
    EXPECT_TRUE(played().empty());
    EXPECT_FALSE(lastYaw());
}

// 10 m arms the stage, 25 m plays slot 3 and moves it to 2, and 30 m stays silent. Sinking to 15 m
// arms it again, so the second 25 m plays once more.
TEST_F(DepartureTest, BoardingPlaysAgainAfterSinkingBelowTwentyMetres) {
    autopilot.stewardessOn = 1;
    std::vector<int> slots;
    for (double altitude : {10.0, 25.0, 30.0, 15.0, 25.0}) {
        v.altitude = altitude;
        frame(kLiftoff);
        for (int slot : played()) slots.push_back(slot);
    }
    EXPECT_EQ(slots, (std::vector<int>{3, 3}));
    EXPECT_EQ(autopilot.announceStage, 2);
}

TEST_F(DepartureTest, BoardingNeedsTheAnnouncementsOn) {
    autopilot.announceStage = 1;
    autopilot.stewardessOn = 0;
    // Exactly 20 m already counts as high enough, so only the announcement switch holds the sound
    // back.
    v.altitude = 20.0;
    frame(kLiftoff);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 1);
}

// The bound is exclusive: 19999 m suppresses yaw, 20000 m does not.
TEST_F(DepartureTest, LiftoffNearTheBaseNeverYaws) {
    v.altitude = 100.0;
    setHeadingDeg(90.0);
    setDistanceToBase(19999.0);
    frame(kLiftoff);
    EXPECT_FALSE(lastYaw());
    setDistanceToBase(20000.0);
    frame(kLiftoff);
    EXPECT_DOUBLE_EQ(lastYaw().value(), 45.0);
}

TEST_F(DepartureTest, TurnToBaseNearTheBaseGoesToBaseHeadingCaptureBeforeAnyCapture) {
    setDistanceToBase(19999.0);
    setHeadingDeg(0.5);  // within the capture band too: the distance test comes first
    autopilot.announceStage = 2;
    frame(kTurnToBase);
    EXPECT_EQ(autopilot.APpreset, kBaseHeadingCapture);
    // Stage 6 instead of the 3 that a capture would set.
    EXPECT_EQ(autopilot.announceStage, 6);
    EXPECT_FALSE(lastYaw());
}

struct TurnCase {
    double heading_deg;
    double yawRate;
    std::optional<double> yaw;  // none: captured
};

class TurnToBaseCapture : public DepartureTest,
                          public ::testing::WithParamInterface<TurnCase> {};

// Capture covers headings from the bearing up to one degree above it, both ends included. Outside
// it the yaw is half the raw difference, unless the turn rate is too high: at 0.11 a counter
// command of -0.1 replaces the 0.55.
TEST_P(TurnToBaseCapture, YawsUntilWithinOneDegreeOfTheBearing) {
    const TurnCase c = GetParam();
    setHeadingDeg(c.heading_deg);
    v.angularVel = {0.0, c.yawRate, 0.0};
    autopilot.announceStage = 2;
    frame(kTurnToBase);
    EXPECT_EQ(lastYaw(), c.yaw);
    const bool captured = !c.yaw.has_value();
    EXPECT_EQ(autopilot.APpreset, captured ? kCruise : kTurnToBase);
    EXPECT_EQ(autopilot.announceStage, captured ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, TurnToBaseCapture,
    ::testing::Values(TurnCase{1.0, 0.0, std::nullopt},   // bearing + 1: captured
                      TurnCase{0.0, 0.0, std::nullopt},
                      TurnCase{1.1, 0.0, 0.55},           // heading / 2
                      TurnCase{1.1, 0.11, -0.1},          // rate limit
                      TurnCase{359.0, 0.0, 179.5}),
    [](const auto& info) {
        return caseName("heading", info.param.heading_deg, "yaw rate", info.param.yawRate);
    });      // the long way round

TEST_F(DepartureTest, TurnToBaseBelowTheBearingTurnsTheLongWayRound) {
    host.bases = {{"North-west", {replay::ScriptPad{-0.02, 0.1, 0, std::nullopt}}}};
    // Guards the setup: the pad has to lie west of north for the wrap below to be tested.
    ASSERT_GT(bearingToPad(0.0, 0.0, -0.02, 0.1), 340.0);
    setHeadingDeg(10.0);
    frame(kTurnToBase);
    // The calculation uses 360, not the pad's own bearing: (10 - 360) / 2 is -175.
    EXPECT_DOUBLE_EQ(lastYaw().value(), (10.0 - 360.0) / 2);
    v.angularVel = {0.0, -0.11, 0.0};
    frame(kTurnToBase);
    // The rate limit pushes against the turn, so a negative rate gives a positive command.
    EXPECT_DOUBLE_EQ(lastYaw().value(), 0.1);
}

}  // namespace
}  // namespace kst::testing
