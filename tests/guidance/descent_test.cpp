// Descent: glide bands, near-base latch and braking, sink-rate cap, handover and the chime.
#include "case_name.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

constexpr double kPadLat_rad = 0.1;
// Turns ground distance into latitude: 30000 / 6371010 is about 0.0047 rad.
constexpr double kMeanRadius_m = 6371010.0;

// The distances to the pad and to the base are set separately because the descent uses both: the
// near-base latch goes by the selected pad, while the glide and the 20 km chime go by the base.
// With the defaults the glide distance, altitude / sink rate * ground speed, is 5000 / 20 * 120 =
// 30 km, exactly the distance to the base.
class DescentTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        host.bases = {{"North", {replay::ScriptPad{0.0, kPadLat_rad, 0, std::nullopt}}}};
        setDistanceToBase(30000.0);
        setDistanceToPad(30000.0);
        setSpeeds(0.0, -20.0, 120.0);
        v.altitude = 5000.0;
    }
    // The vessel due south of the pad, `metres` away over the ground.
    void setDistanceToPad(double metres) {
        // Sharing the pad's longitude keeps the path on a meridian, where distance is simply
        // radius times latitude difference.
        v.equPos = {0.0, kPadLat_rad - metres / kMeanRadius_m, kMeanRadius_m};
    }
};

// 10000 m itself is still too high for the low-fuel check. That check does not end the frame, so
// the handover below 10 m/s can replace the emergency landing it has just set.
TEST_F(DescentTest, LowFuelOnlyBelowTenThousandMetres) {
    v.propellant = 5.0;
    v.altitude = 10000.0;
    frame(kDescent);
    EXPECT_EQ(autopilot.APpreset, kDescent);
    v.altitude = 9999.0;
    frame(kDescent);
    EXPECT_EQ(autopilot.APpreset, kEmergencyLanding);
    setSpeeds(0.0, -1.0, 9.0);  // the handover later in the frame wins
    frame(kDescent);
    EXPECT_EQ(autopilot.APpreset, kBaseHeadingCapture);
}

// The latch value before and after one frame; it has to be given because between 5 and 50 km the
// latch keeps what it had.
struct LatchCase {
    int before;
    double padDistance_m;
    double baseDistance_m;
    int after;
};

void PrintTo(const LatchCase& c, std::ostream* os) {
    *os << "latch " << c.before << ", pad " << c.padDistance_m << " m, base " << c.baseDistance_m << " m";
}

class DescentLatch : public DescentTest, public ::testing::WithParamInterface<LatchCase> {};

// The latch goes by the selected pad's distance, whatever the base's reference point's.
TEST_P(DescentLatch, SetWithinFiveKilometresOfThePadReleasedBeyondFifty) {
    const LatchCase c = GetParam();
    nearBaseLatch = c.before;
    setDistanceToPad(c.padDistance_m);
    setDistanceToBase(c.baseDistance_m);
    frame(kDescent);
    EXPECT_EQ(nearBaseLatch, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DescentLatch,
    ::testing::Values(LatchCase{1, 49999.0, 49999.0, 1}, LatchCase{1, 50001.0, 50001.0, 0},
                      LatchCase{0, 5001.0, 5001.0, 0}, LatchCase{0, 4999.0, 4999.0, 1},
                      LatchCase{1, 20000.0, 20000.0, 1}, LatchCase{0, 20000.0, 20000.0, 0},
                      // The pad 4.9 or 5.1 km away, the base's reference point 8 km.
                      LatchCase{0, 4900.0, 8000.0, 1}, LatchCase{0, 5100.0, 8000.0, 0},
                      // The reference point within 5 km or beyond 50 km counts for nothing.
                      LatchCase{0, 8000.0, 4900.0, 0}, LatchCase{1, 40000.0, 60000.0, 1}),
    [](const auto& info) {
        const LatchCase& c = info.param;
        return caseName(c.before != 0 ? "latched" : "unlatched", "pad", c.padDistance_m, "m base", c.baseDistance_m,
                        "m");
    });

// The base has only pad 0, so selecting pad 1 makes the latch fall back to the distance to the
// base. Pad 0 is put 1000 m away, which would set the latch in the first frame if it were used by
// mistake.
TEST_F(DescentTest, LatchGoesByTheBaseWhenTheBaseHasNoSuchPad) {
    autopilot.padticker = 1;
    setDistanceToPad(1000.0);  // pad 0's distance, which is not the selected pad
    setDistanceToBase(5100.0);
    frame(kDescent);
    EXPECT_EQ(nearBaseLatch, 0);
    setDistanceToBase(4900.0);
    frame(kDescent);
    EXPECT_EQ(nearBaseLatch, 1);
    setDistanceToBase(50100.0);
    frame(kDescent);
    EXPECT_EQ(nearBaseLatch, 0);
}

// Under the latch the engine level is -ground speed / 25, here -100 / 25 = -4, and the yaw is the
// slip angle in degrees.
TEST_F(DescentTest, LatchBrakesOnTheGroundSpeedAndYawsByTheSlip) {
    nearBaseLatch = 1;
    setDistanceToBase(30000.0);
    setSpeeds(0.0, -20.0, 100.0);
    v.slip = radiansFor(2.0);
    frame(kDescent);
    EXPECT_DOUBLE_EQ(lastMain().value(), -4.0);
    EXPECT_DOUBLE_EQ(lastYaw().value(), 2.0);
}

TEST_F(DescentTest, FinalBandHoldsHorizonLevelDampsSinkAndMetersTheDistance) {
    v.altitude = 999.0;
    v.navmodes[kHorizonLevel] = true;
    frame(kDescent);
    EXPECT_EQ(navmodeSwitches().front(), "+2");  // every frame, without asking
    EXPECT_DOUBLE_EQ(lastTrim().value(), 40.0);
    const double glide_km = 999.0 / 20.0 * 0.12;
    // Index 1 because the final band's level is the second one set in the frame. The glide
    // distance is 999 / 20 * 0.12, about 5.99 km, so the level is (30 - 5.99) / 30, about 0.8.
    EXPECT_DOUBLE_EQ(levels("SetEngineLevel", kMainEngine).at(1), (30.0 - glide_km) / 30);

    v.navmodes[kHoldAltitude] = true;
    frame(kDescent);
    // With hold altitude on, the distance no longer matters and the level is a fixed 0.25.
    EXPECT_EQ(levels("SetEngineLevel", kMainEngine).at(1), 0.25);
}

// Altitude and sink rate are both zero, so the glide distance is NaN. NaN fails every ordered
// comparison and could slip past range checks, so the test scans each floating-point argument of
// each call instead of one chosen level.
TEST_F(DescentTest, UndefinedGlideDistanceSendsNoLevel) {
    v.altitude = 0.0;
    setSpeeds(0.0, 0.0, 0.0);  // 0 / 0 glide distance
    setDistanceToBase(100.0);
    frame(kDescent);
    for (const replay::Call& c : host.calls()) {
        for (const replay::CallArg& arg : c.args) {
            if (const double* level = std::get_if<double>(&arg)) {
                EXPECT_FALSE(std::isnan(*level)) << c.call;
            }
        }
    }
}

struct PitchCase {
    double altitude;
    double pitch_deg;
    bool limited;
};

class DescentPitchLimit : public DescentTest, public ::testing::WithParamInterface<PitchCase> {};

// Whether 20 degrees itself is limited depends on the altitude: at 1000 m it is still allowed, at
// 10000 m it is already too much. When limited, the engine is set to zero and may not be stepped
// in the same frame.
TEST_P(DescentPitchLimit, TrimsNoseDownAndCutsTheEngine) {
    const PitchCase c = GetParam();
    v.altitude = c.altitude;
    setDistanceToBase(200000.0);  // glide cue above -0.9: no full retro
    setPitchDeg(c.pitch_deg);
    setSpeeds(0.0, -20.0, 120.0);
    frame(kDescent);
    if (c.limited) {
        EXPECT_EQ(lastTrim(), -1.0);
        EXPECT_EQ(lastMain(), 0.0);
        EXPECT_TRUE(levels("IncEngineLevel", kMainEngine).empty());
    } else {
        // Also holds when no trim is sent, since an empty optional differs from -1.0.
        EXPECT_NE(lastTrim(), -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, DescentPitchLimit,
                         ::testing::Values(PitchCase{1000.0, 20.0, false},
                                           PitchCase{1000.0, 20.5, true},
                                           PitchCase{10000.0, 20.0, true},
                                           PitchCase{10000.0, 19.5, false}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m pitch", info.param.pitch_deg);
    });

// The sign of the trim decides how the engine is stepped. With 30 km to go and a glide distance of
// 30 km the trim is (30 - 15) / 10 = 1.5, which is positive, so the step is (30 - 30) / 100 = 0,
// and that zero step is still sent.
TEST_F(DescentTest, ApproachBandStepsTheEngineByTheTrimReadBack) {
    v.altitude = 5000.0;
    setSpeeds(0.0, -20.0, 120.0);
    const double glide_km = 5000.0 / 20.0 * 0.12;  // 30 km: trim (30 - 15) / 10 > 0
    frame(kDescent);
    EXPECT_DOUBLE_EQ(lastTrim().value(), (30.0 - glide_km / 2) / 10);
    EXPECT_EQ(levels("IncEngineLevel", kMainEngine),
              std::vector<double>{(30.0 - glide_km) / 100});

    v.angularVel = {0.01, 0.0, 0.0};  // pitching up: trim goes negative
    frame(kDescent);
    EXPECT_LT(lastTrim().value(), 0.0);
    // With a negative trim the step is a fixed -0.1, whatever the distance.
    EXPECT_EQ(levels("IncEngineLevel", kMainEngine), std::vector<double>{-0.1});
}

// The cue falls as the glide gets steeper or faster: 20000 / 200000 + 500 / 25000 = 0.12, times 50
// is 6, and 7.5 - 6 = 1.5. Trim is ten times the cue, 15, and the engine a tenth of it, 0.15.
TEST_F(DescentTest, GlideBandFliesTheGlideCue) {
    v.altitude = 20000.0;
    setDistanceToBase(200000.0);
    setSpeeds(0.0, -50.0, 500.0);
    frame(kDescent);
    const double cue = 7.5 - ((20000.0 / 200000.0 + 500.0 / 25000) * 50);  // 1.5
    EXPECT_DOUBLE_EQ(lastTrim().value(), cue * 10);
    EXPECT_DOUBLE_EQ(lastMain().value(), cue / 10);

    setDistanceToBase(50000.0);  // cue 7.5 - 21: full retro
    frame(kDescent);
    EXPECT_EQ(lastMain(), -1.0);
}

// The cue formula is solved for the distance to place the cue on either side of 0.1. For 0.11 the
// rate is 7.39 / 50 - 0.02 = 0.1278, hence about 156.5 km.
TEST_F(DescentTest, GlideCueAtOrBelowPointOneLeavesTheEngineAtZero) {
    v.altitude = 20000.0;
    setSpeeds(0.0, -50.0, 500.0);
    for (double wantedCue : {0.09, 0.11}) {
        const double glideRate = (7.5 - wantedCue) / 50 - 500.0 / 25000;
        setDistanceToBase(20000.0 / glideRate);
        frame(kDescent);
        // Computed again from the rounded distance, so that the expected value carries the same
        // rounding as the frame's own.
        const double cue = 7.5 - ((20000.0 / (20000.0 / glideRate) + 500.0 / 25000) * 50);
        if (wantedCue > 0.1) {
            EXPECT_DOUBLE_EQ(lastMain().value(), cue / 10);
        } else {
            EXPECT_EQ(levels("SetEngineLevel", kMainEngine), std::vector<double>{0.0});
        }
    }
}

// The band starts at exactly 100000 m. Both zeros must really be sent, as an empty optional does
// not equal 0.0.
TEST_F(DescentTest, AboveOneHundredKilometresTrimAndEngineZero) {
    v.altitude = 100000.0;
    setDistanceToBase(2000000.0);
    frame(kDescent);
    EXPECT_EQ(lastTrim(), 0.0);
    EXPECT_EQ(lastMain(), 0.0);
}

// `hover` is empty when no hover level may be sent, and `navmodes` lists only the switches for
// hold altitude and its target.
struct HoverCase {
    double altitude;
    double groundSpeed;
    bool holdAltitudeOn;
    std::optional<double> hover;  // with vsi -20
    std::vector<std::string> navmodes;
};

void PrintTo(const HoverCase& c, std::ostream* os) {
    *os << c.altitude << " m, " << c.groundSpeed << " m/s, hold " << c.holdAltitudeOn;
}

class DescentSinkCap : public DescentTest, public ::testing::WithParamInterface<HoverCase> {};

// Above 1000 m hold altitude is released each frame and hover caps the sink, with a different
// level above 100 m/s than at it. At 1000 m hover is commanded only while hold altitude is off, so
// that the two do not compete. Below 200 m hold altitude is engaged at the current height, 1199 -
// 1000 = 199, unless it is already on.
TEST_P(DescentSinkCap, HoverCapsTheSinkAndHoldAltitudeTakesOverLow) {
    const HoverCase c = GetParam();
    v.elevation = 1000.0;  // upland: every band is a height above the ground
    v.altitude = c.altitude + v.elevation;
    setSpeeds(0.0, -20.0, c.groundSpeed);
    v.navmodes[kHoldAltitude] = c.holdAltitudeOn;
    v.navmodes[kHorizonLevel] = true;
    frame(kDescent);
    EXPECT_EQ(lastHover(), c.hover);
    std::vector<std::string> holdSwitches;
    for (const std::string& s : navmodeSwitches()) {
        // Keeps the switches of mode 7 and the target heights; horizon level switches are no
        // concern of this test.
        if (s.back() == '7' || s.front() == '=') holdSwitches.push_back(s);
    }
    EXPECT_EQ(holdSwitches, c.navmodes);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, DescentSinkCap,
    ::testing::Values(HoverCase{10000.0, 120.0, true, -280.0, {"-7"}},
                      HoverCase{9999.0, 101.0, false, -80.0, {"-7"}},
                      HoverCase{9999.0, 100.0, false, -29.0, {"-7"}},
                      HoverCase{1000.0, 50.0, false, 11.0, {}},  // not above 1000 m
                      HoverCase{1000.0, 50.0, true, std::nullopt, {}},
                      HoverCase{220.0, 50.0, false, std::nullopt, {}},
                      HoverCase{200.0, 50.0, false, std::nullopt, {}},
                      HoverCase{199.0, 50.0, false, std::nullopt, {"+7", "=199"}},
                      HoverCase{199.0, 50.0, true, std::nullopt, {}}),
    [](const auto& info) {
        const HoverCase& c = info.param;
        return caseName("at", c.altitude, "m ground speed", c.groundSpeed, c.holdAltitudeOn ? "hold on" : "hold off");
    });

// The bound is exclusive: 10 m/s stays in the descent, 9.9 hands over, cuts the engine and moves
// the stage to 6.
TEST_F(DescentTest, HandsOverBelowTenMetresPerSecond) {
    autopilot.announceStage = 3;
    setSpeeds(0.0, -1.0, 10.0);
    frame(kDescent);
    EXPECT_EQ(autopilot.APpreset, kDescent);
    setSpeeds(0.0, -1.0, 9.9);
    frame(kDescent);
    EXPECT_EQ(autopilot.APpreset, kBaseHeadingCapture);
    EXPECT_EQ(autopilot.announceStage, 6);
    EXPECT_EQ(lastMain(), 0.0);
}

// Within 20 km the engine goes to full retro above 150 m/s, while 150 itself is left alone. Stage
// 6 keeps the chime from repeating in the later frames. Once the latch is set its own braking
// applies instead: -151 / 25 = -6.04.
TEST_F(DescentTest, WithinTwentyKilometresChimesAndBrakesOutsideTheLatch) {
    setDistanceToBase(19999.0);
    autopilot.announceStage = 4;
    autopilot.stewardessOn = 0;  // the chime needs no announcement switch
    setSpeeds(0.0, -20.0, 150.0);
    frame(kDescent);
    EXPECT_EQ(played(), std::vector<int>{9});
    EXPECT_EQ(autopilot.announceStage, 6);
    EXPECT_NE(lastMain(), -1.0);

    setSpeeds(0.0, -20.0, 151.0);
    frame(kDescent);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(lastMain(), -1.0);

    nearBaseLatch = 1;
    frame(kDescent);
    EXPECT_DOUBLE_EQ(lastMain().value(), -151.0 / 25);
}

// At 15 km and stage 4 the chime would be due, but the handover comes first and moves the stage to
// 6.
TEST_F(DescentTest, HandoverBeforeTheChimeSkipsIt) {
    setDistanceToBase(15000.0);
    autopilot.announceStage = 4;
    setSpeeds(0.0, -1.0, 5.0);
    frame(kDescent);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 6);
}

// Without the limiters this state gives an engine level of 0.15. Here a periapsis just 1 over
// 4000000 cuts it to zero at once, where cruise reduces it gradually.
TEST_F(DescentTest, OrbitLimitersCutTheEngineLast) {
    v.altitude = 20000.0;
    setDistanceToBase(200000.0);
    setSpeeds(0.0, -50.0, 500.0);
    v.peDist = 4000001.0;
    frame(kDescent);
    EXPECT_EQ(lastMain(), 0.0);
    // Takes the periapsis back under its limit, so that only the apoapsis can cause the second
    // cut.
    v.peDist = 0.0;
    v.apDist = 6451001.0;
    frame(kDescent);
    EXPECT_EQ(lastMain(), 0.0);
}

}  // namespace
}  // namespace kst::testing
