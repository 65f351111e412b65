// Base heading capture, pad approach and pad heading capture: the north window, the turn,
// the pad box and the lateral push with its limits.
#include "case_name.h"
#include "guidance/approach.h"

#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Runs single frames of the three modes that bring a hovering vessel over its pad, and checks the
// attitude levels sent and the mode left in APpreset. Base heading capture turns to north and
// hands over to the pad approach, which pushes sideways and forward until the pad box is reached,
// and pad heading capture hands over to the landing. Tests set heading, rates, speeds and pad
// offsets first, because frame() acts on the state it finds. Most tables sit on both sides of a
// bound, so changing < to <= in a mode shows up here.
TEST(NorthWindow, OpenBelowTenAndAboveThreeFifty) {
    EXPECT_TRUE(inNorthWindow(0.0));
    EXPECT_TRUE(inNorthWindow(9.9));
    // Both bounds are strict: exactly 10 and exactly 350 still need a turn.
    EXPECT_FALSE(inNorthWindow(10.0));
    EXPECT_FALSE(inNorthWindow(180.0));
    EXPECT_FALSE(inNorthWindow(350.0));
    EXPECT_TRUE(inNorthWindow(350.1));
    EXPECT_TRUE(inNorthWindow(360.0));
}

TEST(PadBox, BoundsIncludedOnBothOffsets) {
    EXPECT_TRUE(inPadBox(0.000055, -0.000055));
    EXPECT_FALSE(inPadBox(0.0000551, 0.0));
    EXPECT_FALSE(inPadBox(0.0, -0.0000551));
    // Comparisons with NaN are false, so the box has to be tested as "within bounds"; a negated
    // "beyond bounds" test would accept an unknown offset.
    EXPECT_FALSE(inPadBox(NAN, 0.0));
}

class ApproachTest : public ModeTest {
protected:
    // The offsets lie outside the 0.000055 pad box, so a pad approach does not hand over to the
    // landing unless a test moves the pad. Hold altitude is already on, so switches recorded in a
    // frame come from the mode's other needs.
    void SetUp() override {
        ModeTest::SetUp();
        v.altitude = 150.0;
        v.navmodes[kHoldAltitude] = true;
        setPadOffsets(0.0002, 0.0001);
    }
};

struct CaptureCase {
    int mode;
    double heading_deg;
    double yawRate;
    double yaw;
    int next;  // APpreset after the frame
};

class HeadingCapture : public ApproachTest, public ::testing::WithParamInterface<CaptureCase> {};

// The yaw level is half the signed heading error in degrees: 90 gives 45, and 350, which is -10,
// gives -5. Above the rate limit a fixed 0.1 against the rotation replaces it.
TEST_P(HeadingCapture, TurnsTheShorterWayToNorthWithARateLimit) {
    const CaptureCase c = GetParam();
    setHeadingDeg(c.heading_deg);
    v.angularVel = {0.0, c.yawRate, 0.0};
    frame(c.mode);
    EXPECT_DOUBLE_EQ(lastYaw().value(), c.yaw);
    EXPECT_EQ(autopilot.APpreset, c.next);
    EXPECT_TRUE(host.callsNamed("SetAttitudeLinLevel").empty());
    EXPECT_TRUE(navmodeSwitches().empty());  // no horizon level, hold altitude already on
}

// The rate limit is 0.05 in base heading capture and 0.01 in pad heading capture, each bound still
// allowed. Exactly 180 counts as -180, hence -90. On the frame that hands over, at 9.9 or 350.5,
// the yaw level is still sent.
INSTANTIATE_TEST_SUITE_P(
    Bounds, HeadingCapture,
    ::testing::Values(CaptureCase{kBaseHeadingCapture, 9.9, 0.0, radiansFor(9.9) * kDegPerRad / 2,
                                  kPadApproach},
                      CaptureCase{kBaseHeadingCapture, 10.0, 0.0, 5.0, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 350.0, 0.0, -5.0, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 90.0, 0.0, 45.0, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 90.0, 0.05, 45.0, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 90.0, 0.06, -0.1, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 180.0, 0.0, -90.0, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 180.0, -0.06, 0.1, kBaseHeadingCapture},
                      CaptureCase{kBaseHeadingCapture, 180.0, -0.05, -90.0, kBaseHeadingCapture},
                      CaptureCase{kPadHeadingCapture, 90.0, 0.01, 45.0, kPadHeadingCapture},
                      CaptureCase{kPadHeadingCapture, 90.0, 0.011, -0.1, kPadHeadingCapture},
                      CaptureCase{kPadHeadingCapture, 270.0, -0.011, 0.1, kPadHeadingCapture},
                      CaptureCase{kPadHeadingCapture, 350.5, 0.0, (radiansFor(350.5) * kDegPerRad - 360) / 2,
                                  kPadLanding}),
    [](const auto& info) {
        const CaptureCase& c = info.param;
        return caseName("mode", c.mode, "heading", c.heading_deg, "yaw rate", c.yawRate);
    });

TEST_F(ApproachTest, BaseHeadingCapturePlaysTheDescentAnnouncementOnce) {
    setHeadingDeg(90.0);
    autopilot.announceStage = 6;
    autopilot.stewardessOn = 0;
    frame(kBaseHeadingCapture);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 6);

    // The stage stayed at 6 while the switch was off, so the announcement was held back, not lost,
    // and plays on the first frame with it on.
    autopilot.stewardessOn = 1;
    frame(kBaseHeadingCapture);
    EXPECT_EQ(played(), std::vector<int>{5});
    EXPECT_EQ(autopilot.announceStage, 7);
    frame(kBaseHeadingCapture);
    EXPECT_TRUE(played().empty());
}

TEST_F(ApproachTest, PadHeadingCaptureHasNoAnnouncement) {
    setHeadingDeg(90.0);
    autopilot.announceStage = 6;
    autopilot.stewardessOn = 1;
    frame(kPadHeadingCapture);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 6);
}

struct BoxCase {
    double lngOffset, latOffset;
    double heading_deg;
    int next;
};

// A heading outside the north window wins over the box: at offsets of 0.00001 and heading 20 the
// vessel is inside the box, yet goes back to base heading capture.
class PadApproachHandover : public ApproachTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(PadApproachHandover, PadBoxThenNorthWindow) {
    const BoxCase c = GetParam();
    setPadOffsets(c.lngOffset, c.latOffset);
    setHeadingDeg(c.heading_deg);
    frame(kPadApproach);
    EXPECT_EQ(autopilot.APpreset, c.next);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PadApproachHandover,
                         ::testing::Values(BoxCase{0.000055, -0.000055, 5.0, kPadLanding},
                                           BoxCase{0.0000551, 0.0, 5.0, kPadApproach},
                                           BoxCase{0.0, -0.0000551, 355.0, kPadApproach},
                                           BoxCase{0.00001, 0.00001, 20.0, kBaseHeadingCapture},
                                           BoxCase{0.001, 0.001, 10.0, kBaseHeadingCapture}),
    [](const auto& info) {
        const BoxCase& c = info.param;
        return caseName("off", c.lngOffset * 1e6, c.latOffset * 1e6, "urad heading", c.heading_deg);
    });

// The push is 250000 times the offset in radians: 0.000002 of longitude gives 0.5 sideways,
// -0.000001 of latitude gives -0.25 forward. Yaw is damped at -10 times the rate, so 0.02 gives
// -0.2.
TEST_F(ApproachTest, PadApproachDampsYawEnsuresHorizonLevelAndPushesProportionally) {
    setHeadingDeg(5.0);
    v.angularVel = {0.0, 0.02, 0.0};
    setPadOffsets(0.000002, -0.000001);
    frame(kPadApproach);
    EXPECT_EQ(navmodeSwitches(), std::vector<std::string>{"+2"});
    EXPECT_DOUBLE_EQ(lastYaw().value(), -0.2);
    EXPECT_NEAR(lastLin(kSidewaysAxis).value(), 0.5, 1e-9);
    EXPECT_NEAR(lastLin(kForwardAxis).value(), -0.25, 1e-9);
}

// A pad just across the date line is a few metres away, not a full turn of longitude: the
// push goes the short way and the pad box is reached.
TEST_F(ApproachTest, PadApproachAcrossTheDateLineGoesTheShortWay) {
    const double deg = kPi / 180;
    setHeadingDeg(5.0);
    // From -179.99999 to 179.99999 the plain difference is almost 360 degrees; wrapped it is
    // -0.00002, about -3.5e-7 rad, well inside the box, and the push is about -0.087. The third
    // case, 0.01 degrees apart, keeps its westward push but stays outside the box.
    const struct { double vessel_deg, pad_deg; double sideways; int next; } cases[] = {
        {-179.99999, 179.99999, -250000.0 * 0.00002 * deg, kPadLanding},  // pad to the west
        {179.99999, -179.99999, 250000.0 * 0.00002 * deg, kPadLanding},   // pad to the east
        {-179.995, 179.995, -250000.0 * 0.01 * deg, kPadApproach},
    };
    for (const auto& c : cases) {
        host.bases = {{"Date line", {replay::ScriptPad{c.pad_deg * deg, 0.2, 0, std::nullopt}}}};
        v.equPos = {c.vessel_deg * deg, 0.2, 6371010.0};
        frame(kPadApproach);
        EXPECT_NEAR(lastLin(kSidewaysAxis).value(), c.sideways, 1e-6) << c.vessel_deg;
        EXPECT_EQ(autopilot.APpreset, c.next) << c.vessel_deg;
    }
}

struct LimitCase {
    double offset;  // on both axes
    double heading_deg;
    double sideways, forward;  // axis speeds, m/s
    // Empty means that no level may be sent on that axis, which differs from sending 0.
    std::optional<double> sidewaysLevel, forwardLevel;
};

class PadApproachLimits : public ApproachTest, public ::testing::WithParamInterface<LimitCase> {
protected:
    static void expectLevel(std::optional<double> sent, std::optional<double> expected) {
        // ASSERT leaves this helper at once, so an empty `sent` is not dereferenced below.
        ASSERT_EQ(sent.has_value(), expected.has_value());
        if (expected) {
            EXPECT_NEAR(*sent, *expected, 1e-9);
        }
    }
};

TEST_P(PadApproachLimits, SpeedLimitBoxAndGroundSpeedCutoff) {
    const LimitCase c = GetParam();
    setPadOffsets(c.offset, c.offset);
    setHeadingDeg(c.heading_deg);
    setSpeeds(c.sideways, 0.0, c.forward);
    frame(kPadApproach);
    expectLevel(lastLin(kSidewaysAxis), c.sidewaysLevel);
    expectLevel(lastLin(kForwardAxis), c.forwardLevel);
}

// An offset of 0.0004 pushes 100, and an axis faster than 10 m/s gets 1 against its motion
// instead; at 0.000401 that limit no longer applies. The cut-off takes both axes together: 12 and
// 39 m/s make about 40.8, above 40, so both levels are 0, while exactly 40 still pushes. At
// heading 20 there is no push, only the limit.
INSTANTIATE_TEST_SUITE_P(
    Bounds, PadApproachLimits,
    ::testing::Values(LimitCase{0.0004, 5.0, 12.0, 0.0, -1.0, 100.0},     // box bound included
                      LimitCase{0.0004, 5.0, -12.0, 10.0, 1.0, 100.0},    // 10 m/s is no excess
                      LimitCase{0.0004, 5.0, 0.0, -10.5, 100.0, 1.0},
                      LimitCase{0.000401, 5.0, 12.0, 0.0, 100.25, 100.25},
                      LimitCase{0.0001, 20.0, 0.0, -12.0, std::nullopt, 1.0},  // limits whatever the heading
                      LimitCase{0.001, 5.0, 0.0, 41.0, 0.0, 0.0},
                      LimitCase{0.0001, 5.0, 12.0, 39.0, 0.0, 0.0},      // cut-off replaces the limit
                      LimitCase{0.001, 5.0, 0.0, 40.0, 250.0, 250.0}),
    [](const auto& info) {
        const LimitCase& c = info.param;
        return caseName("off", c.offset * 1e6, "urad heading", c.heading_deg, "at", c.sideways, c.forward, "mps");
    });

TEST_F(ApproachTest, PadApproachCutoffZeroesForwardThenSideways) {
    setHeadingDeg(5.0);
    setSpeeds(0.0, 0.0, 41.0);
    frame(kPadApproach);
    const auto lin = host.callsNamed("SetAttitudeLinLevel");
    // The size check keeps size() - 2 from wrapping around; only the last two calls matter, since
    // they decide what the thrusters are left with.
    ASSERT_GE(lin.size(), 2u);
    EXPECT_EQ(std::get<int>(lin[lin.size() - 2].args[0]), kForwardAxis);
    EXPECT_EQ(std::get<int>(lin.back().args[0]), kSidewaysAxis);
}

TEST_F(ApproachTest, PadApproachWithoutAPadPositionSendsNoLateralLevel) {
    setHeadingDeg(5.0);
    setSpeeds(0.0, 0.0, 41.0);
    // Pads count from 0, so 1 names none. At 41 m/s the cut-off would otherwise send two zeros;
    // without a position even those are left out, while yaw control goes on.
    autopilot.padticker = 1;  // the base has one pad
    frame(kPadApproach);
    EXPECT_TRUE(host.callsNamed("SetAttitudeLinLevel").empty());
    EXPECT_EQ(autopilot.APpreset, kPadApproach);
    EXPECT_TRUE(lastYaw().has_value());
    EXPECT_TRUE(host.misuse.empty());
}

TEST_F(ApproachTest, ApproachModesEndAClearedDescentInDisengage) {
    autopilot.landingclearance = 1;
    v.groundContact = true;
    v.altitude = 0.0;
    for (int mode : {kBaseHeadingCapture, kPadApproach, kPadHeadingCapture}) {
        frame(mode);
        EXPECT_EQ(autopilot.APpreset, kDisengage) << mode;
    }
    // Ground contact alone does not disengage: with the clearance withdrawn, the same state leaves
    // the approach running.
    autopilot.landingclearance = 0;
    frame(kPadApproach);
    EXPECT_EQ(autopilot.APpreset, kPadApproach);
}

}  // namespace
}  // namespace kst::testing
