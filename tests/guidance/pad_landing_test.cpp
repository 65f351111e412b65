// Pad landing: exits in their order, the axis rule with its fine band and alignment, the
// clearance and the announcements of the landing.
#include "case_name.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Steps the pad landing mode near a pad and checks its exits, lateral levels, landing clearance
// and announcements. The starting offsets of 0.00001 are small enough not to count as drift but
// too large for alignment. Within a frame the lateral axes decide the clearance before the hover
// height control uses it, so alignment and descent can fall in the same frame. Clearance and
// announcement stage live in the shared autopilot state and persist between frames.
class PadLandingTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        v.altitude = 500.0;
        v.navmodes = {{kHoldAltitude, true}, {kHorizonLevel, true}};
        setHeadingDeg(5.0);
        setPadOffsets(0.00001, 0.00001);
    }
};

struct ExitCase {
    double altitude;
    double heading_deg;
    double lngOffset, latOffset;
    int next;
};

class PadLandingExits : public PadLandingTest, public ::testing::WithParamInterface<ExitCase> {};

// The first failing check picks the next mode. Heading 20 with a large offset gives
// kPadHeadingCapture at 500 m but kPadApproach at 1000 m, because height is asked first. Drift is
// more than 0.000055 rad on either axis in either direction; exactly that much stays.
TEST_P(PadLandingExits, HeightThenHeadingThenDrift) {
    const ExitCase c = GetParam();
    v.altitude = c.altitude;
    setHeadingDeg(c.heading_deg);
    setPadOffsets(c.lngOffset, c.latOffset);
    frame(kPadLanding);
    EXPECT_EQ(autopilot.APpreset, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PadLandingExits,
    ::testing::Values(ExitCase{500.0, 5.0, 0.000055, -0.000055, kPadLanding},
                      ExitCase{500.0, 5.0, 0.0000551, 0.0, kPadApproach},
                      ExitCase{500.0, 5.0, -0.0000551, 0.0, kPadApproach},
                      ExitCase{500.0, 5.0, 0.0, 0.0000551, kPadApproach},
                      ExitCase{500.0, 20.0, 0.0001, 0.0, kPadHeadingCapture},
                      ExitCase{1000.0, 20.0, 0.0001, 0.0, kPadApproach},
                      ExitCase{999.0, 5.0, 0.0, 0.0, kPadLanding}),
    [](const auto& info) {
        const ExitCase& c = info.param;
        return caseName(c.altitude, "m heading", c.heading_deg, "off", c.lngOffset * 1e6, c.latOffset * 1e6,
                        "urad to mode", c.next);
    });

TEST_F(PadLandingTest, TooHighSendsNoLateralLevelAndNoClearance) {
    v.altitude = 1000.0;
    autopilot.landingclearance = 1;
    // Close enough for alignment, so the height alone withholds the lateral levels and withdraws
    // the old clearance. Yaw is still expected, so this exit does not skip heading control.
    setPadOffsets(0.0000003, 0.0000003);
    frame(kPadLanding);
    EXPECT_TRUE(host.callsNamed("SetAttitudeLinLevel").empty());
    EXPECT_EQ(autopilot.landingclearance, 0);
    EXPECT_TRUE(lastYaw().has_value());
}

TEST_F(PadLandingTest, OutsideTheNorthWindowBothAxesGetZero) {
    setHeadingDeg(20.0);
    setPadOffsets(0.0000003, 0.0000003);
    frame(kPadLanding);
    // The comparison also fails on an empty optional, so an explicit zero must have been sent.
    EXPECT_EQ(lastLin(kSidewaysAxis), 0.0);
    EXPECT_EQ(lastLin(kForwardAxis), 0.0);
    EXPECT_EQ(autopilot.landingclearance, 0);
}

struct AxisCase {
    double offset;        // longitude offset, rad
    double speed;         // sideways speed, m/s
    std::optional<double> level;
};

class AxisRule : public PadLandingTest, public ::testing::WithParamInterface<AxisCase> {};

// The latitude offset is kept at 0.00001 (target speed 10 m/s from the larger offset unless
// the longitude offset is larger).
TEST_P(AxisRule, SidewaysLevel) {
    // Outside the fine band the level is 1 or -1, depending on whether the closing speed is under
    // or over the target, which is the offset in microradians over 5 but at least 1: 50 gives 10,
    // and 3 gives 0.6, raised to 1. Inside it the level is the offset in microradians less the
    // speed: 0.5 - 0.2 = 0.3 and -0.5 - 0.2 = -0.7.
    const AxisCase c = GetParam();
    // One microradian of latitude is less than the longitude offset in the rows outside the fine
    // band, so longitude sets their target.
    setPadOffsets(c.offset, 0.000001);
    setSpeeds(c.speed, 0.0, 0.0);
    frame(kPadLanding);
    const std::optional<double> sent = lastLin(kSidewaysAxis);
    ASSERT_EQ(sent.has_value(), c.level.has_value());
    if (c.level) {
        EXPECT_NEAR(*sent, *c.level, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, AxisRule,
    ::testing::Values(AxisCase{-0.000002, -0.3, -1.0},   // towards the pad, below target 1
                      AxisCase{-0.000002, -1.2, 1.0},    // closing faster than the target
                      AxisCase{0.000002, 0.9, 1.0},
                      AxisCase{0.000002, 1.1, -1.0},
                      AxisCase{0.00005, 9.9, 1.0},       // target 10 m/s
                      AxisCase{0.00005, 10.1, -1.0},
                      AxisCase{0.000003, 0.9, 1.0},      // speedcheck 3: target floored at 1
                      AxisCase{0.000005, 1.1, -1.0},     // speedcheck 5: target 1
                      AxisCase{0.0000005, 0.2, 0.3},     // fine band, bound included
                      AxisCase{-0.0000005, 0.2, -0.7},
                      AxisCase{0.0000002, -0.1, 0.3},
                      AxisCase{0.0, 0.2, std::nullopt}),
    [](const auto& info) {
        return caseName("off", info.param.offset * 1e6, "urad at", info.param.speed, "mps");
    });  // exactly on the pad: no level

struct AlignCase {
    double lngOffset, latOffset;
    double sideways, forward;  // axis speeds
    int clearance;
};

class Alignment : public PadLandingTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, ClearanceNeedsBothAxesInTheFineBandBelowTwoMetresPerSecond) {
    const AlignCase c = GetParam();
    // Starts from the opposite of the expected value, so the frame itself has to write the
    // clearance.
    autopilot.landingclearance = 1 - c.clearance;
    setPadOffsets(c.lngOffset, c.latOffset);
    setSpeeds(c.sideways, 0.0, c.forward);
    frame(kPadLanding);
    EXPECT_EQ(autopilot.landingclearance, c.clearance);
}

// The speed limit is on the combined ground speed: 1.5 on both axes makes about 2.12 and is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Alignment,
    ::testing::Values(AlignCase{0.0000005, -0.0000005, 0.0, 1.9, 1},
                      AlignCase{0.0000005, -0.0000005, 0.0, 2.0, 0},    // ground speed 2
                      AlignCase{0.0000003, 0.0000003, 1.5, 1.5, 0},     // each axis under 2
                      AlignCase{0.0000006, 0.0000003, 0.0, 0.0, 0},
                      AlignCase{0.0, 0.0000003, 0.0, 0.0, 0}),
    [](const auto& info) {
        const AlignCase& c = info.param;
        return caseName("off", c.lngOffset * 1e6, c.latOffset * 1e6, "urad at", c.sideways, c.forward, "mps");
    });         // an offset of 0

TEST_F(PadLandingTest, ClearedInTheFrameDescendsInTheSameFrame) {
    v.altitude = 150.0;
    setPadOffsets(0.0000003, -0.0000002);
    setSpeeds(0.0, -2.0, 0.0);
    frame(kPadLanding);
    EXPECT_EQ(autopilot.landingclearance, 1);
    // Without clearance this height would get no hover level, so 2 x 1/5 = 0.4 shows the clearance
    // was set before the hover height control ran.
    EXPECT_DOUBLE_EQ(lastHover().value(), 2.0 / 5);
    EXPECT_EQ(autopilot.APpreset, kPadLanding);
}

TEST_F(PadLandingTest, GroundContactWithoutAlignmentDoesNotLand) {
    v.altitude = 0.0;
    v.groundContact = true;
    v.navmodes[kHoldAltitude] = false;
    frame(kPadLanding);
    EXPECT_EQ(autopilot.APpreset, kPadLanding);
    // The offsets from SetUp give no clearance, so hover hold runs and takes the present height,
    // 0, as its target.
    EXPECT_EQ(navmodeSwitches(), (std::vector<std::string>{"+7", "=0"}));

    setPadOffsets(0.0000003, 0.0000003);
    frame(kPadLanding);
    EXPECT_EQ(autopilot.APpreset, kTouchdown);
}

TEST_F(PadLandingTest, WithoutAPadPositionNoLateralLevelNoClearanceNoDriftExit) {
    // Pads count from 0, so index 1 lies past the only pad and yields no position.
    autopilot.padticker = 1;  // the base has one pad
    autopilot.landingclearance = 1;
    frame(kPadLanding);
    EXPECT_TRUE(host.callsNamed("SetAttitudeLinLevel").empty());
    EXPECT_EQ(autopilot.landingclearance, 0);
    EXPECT_EQ(autopilot.APpreset, kPadLanding);
    EXPECT_TRUE(host.misuse.empty());
    // The heading exit does not depend on a pad position.
    setHeadingDeg(20.0);
    frame(kPadLanding);
    EXPECT_EQ(autopilot.APpreset, kPadHeadingCapture);
}

TEST_F(PadLandingTest, BeforeLandingAndChimeCanStartInOneFrame) {
    autopilot.stewardessOn = 1;
    autopilot.announceStage = 7;
    v.altitude = 195.0;
    setPadOffsets(0.0000003, 0.0000003);
    frame(kPadLanding);
    // Slot 6 moves the stage on from 7, which lets the chime play later in the same frame. indexOf
    // finds the first sound, so the last check puts slot 6 ahead of the yaw command.
    EXPECT_EQ(played(), (std::vector<int>{6, 9}));
    EXPECT_EQ(autopilot.announceStage, 9);
    EXPECT_LT(indexOf("PlayVesselWaveOBSound"), indexOf("SetAttitudeRotLevel"));
}

// The chime and last-announcement hooks do not ask stewardessOn. They stay silent here because the
// stage never leaves 7.
TEST_F(PadLandingTest, AnnouncementsOffAtStageSevenSilenceTheWholeLanding) {
    autopilot.stewardessOn = 0;
    autopilot.announceStage = 7;
    setPadOffsets(0.0000003, 0.0000003);
    std::vector<int> slots;
    for (double altitude : {195.0, 150.0}) {
        v.altitude = altitude;
        frame(kPadLanding);
        for (int slot : played()) slots.push_back(slot);
    }
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(autopilot.announceStage, 7);
}

TEST_F(PadLandingTest, ClearedOnlyBelowOneNinetySkipsTheLastChimeAndAnnouncement) {
    autopilot.stewardessOn = 1;
    autopilot.announceStage = 8;
    setPadOffsets(0.0000003, 0.0000003);
    std::vector<int> slots;
    // At 185 m the chime's window above 190 m has passed, so the stage stays at 8 and the last
    // announcement, which plays from stage 9, cannot start lower down.
    for (double altitude : {185.0, 150.0, 30.0}) {
        v.altitude = altitude;
        frame(kPadLanding);
        for (int slot : played()) slots.push_back(slot);
    }
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(autopilot.announceStage, 8);
}

}  // namespace
}  // namespace kst::testing
