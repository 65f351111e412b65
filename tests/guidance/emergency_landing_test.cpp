// Emergency landing: powered and out-of-fuel branches, their bands at the bounds, the limits
// and the touchdown.
#include "case_name.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Drives the emergency landing mode one frame at a time through a scripted host and compares the
// levels, navigation-mode switches and mode changes it commands with expected numbers. A test sets
// the vessel's state, calls frame(), which clears the recorded calls before stepping, and reads
// that frame back through the fixture's helpers. The starting state has propellant, a height of
// 5000 m and a sink of 100 m/s, so a test changes only what its own band depends on. Rows on both
// sides of a bound show which band owns it.
class EmergencyTest : public ModeTest {
protected:
    void SetUp() override {
        // Must come first: the base SetUp sets the propellant to 1000, which would overwrite the
        // 100 below.
        ModeTest::SetUp();
        v.propellant = 100.0;
        v.altitude = 5000.0;
        setSpeeds(0.0, -100.0, 50.0);
    }
    bool commanded(const std::string& call) const { return !host.callsNamed(call).empty(); }
};

TEST_F(EmergencyTest, BothBranchesCutMainAndLateralThrustFirst) {
    for (double propellant : {100.0, 0.0}) {
        v.propellant = propellant;
        frame(kEmergencyLanding);
        const auto& calls = host.calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0].call, "SetEngineLevel");
        EXPECT_EQ(calls[1].call, "SetAttitudeLinLevel");
        EXPECT_EQ(std::get<int>(calls[1].args[0]), kSidewaysAxis);
        EXPECT_EQ(calls[2].call, "SetAttitudeLinLevel");
        EXPECT_EQ(std::get<int>(calls[2].args[0]), kForwardAxis);
    }
}

TEST_F(EmergencyTest, PropellantOfOneHundredthOfAKilogramIsOutOfFuel) {
    v.propellant = 0.01;
    // Under 1000 m the powered branch would send yaw at this ground speed, so the missing rotation
    // level below separates the two branches.
    v.altitude = 800.0;
    setSpeeds(0.0, -100.0, 50.0);
    frame(kEmergencyLanding);
    EXPECT_FALSE(commanded("SetThrusterGroupLevel"));
    EXPECT_FALSE(commanded("SetAttitudeRotLevel"));
    EXPECT_TRUE(navmodeSwitches().empty());
    // Without fuel the target sink is a tenth of the height, 80 here, and the trim is the excess
    // sink over 10, giving 2.
    EXPECT_DOUBLE_EQ(lastTrim().value(), (100.0 - 80.0) / 10);

    v.propellant = 0.011;
    frame(kEmergencyLanding);
    EXPECT_TRUE(commanded("SetThrusterGroupLevel"));
}

TEST_F(EmergencyTest, OutOfFuelPitchLimitBelowMinusFifty) {
    v.propellant = 0.0;
    setPitchDeg(-50.0);
    frame(kEmergencyLanding);
    EXPECT_DOUBLE_EQ(lastTrim().value(), (100.0 - 500.0) / 10);
    setPitchDeg(-50.1);
    frame(kEmergencyLanding);
    // Past the limit the target sink is zero: (100 - 0) / 10 = 10, where the ordinary law above
    // gave -40.
    EXPECT_DOUBLE_EQ(lastTrim().value(), 10.0);
}

struct SinkCase {
    double altitude;
    double vsi;
    double trim;
    double hover;  // last hover level of the frame
};

class EmergencySinkBands : public EmergencyTest, public ::testing::WithParamInterface<SinkCase> {};

// Trim is (sink - target) / 10, and the hover brake is a threshold less the sink, or 0 until the
// sink exceeds it. In the middle band the two differ: trim aims at 150 while the brake works
// beyond 180, so a sink of 190 gives trim 4 and hover -10.
TEST_P(EmergencySinkBands, TrimAimsAtTheBandsSinkRateAndHoverBrakesBeyondIt) {
    const SinkCase c = GetParam();
    v.altitude = c.altitude;
    setSpeeds(0.0, c.vsi, 50.0);
    frame(kEmergencyLanding);
    EXPECT_DOUBLE_EQ(lastTrim().value(), c.trim);
    EXPECT_DOUBLE_EQ(lastHover().value(), c.hover);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, EmergencySinkBands,
    ::testing::Values(SinkCase{2999.0, -40.0, 0.0, 0.0},       // at 40 m/s: no brake
                      SinkCase{2999.0, -45.0, 0.5, -5.0},
                      SinkCase{3000.0, -160.0, 1.0, 0.0},      // 150 m/s band
                      SinkCase{9999.0, -180.0, 3.0, 0.0},
                      SinkCase{9999.0, -190.0, 4.0, -10.0},
                      SinkCase{10000.0, -400.0, 0.0, 0.0},     // 400 m/s band
                      SinkCase{500.0, -45.0, 0.5, 4.5}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m vsi", info.param.vsi);
    });      // hover descent replaces the brake

TEST_F(EmergencyTest, PitchLimitTrimsForZeroSink) {
    setPitchDeg(-30.0);
    frame(kEmergencyLanding);
    EXPECT_DOUBLE_EQ(lastTrim().value(), (100.0 - 150.0) / 10);
    setPitchDeg(-30.1);
    frame(kEmergencyLanding);
    // Both levels go out in one frame, the band's -5 first and the limit's 10 after it. The order
    // matters because the last level given is the one that counts.
    EXPECT_EQ(levels("SetControlSurfaceLevel", kElevatorTrim),
              (std::vector<double>{(100.0 - 150.0) / 10, 10.0}));
}

struct YawCase {
    double altitude;
    double groundSpeed;
    std::optional<double> yaw;  // slip 0.5 degrees, yaw rate 0.03
};

class EmergencyYaw : public EmergencyTest, public ::testing::WithParamInterface<YawCase> {};

// Below 1000 m a ground speed above 10 gives ten times the slip in degrees, 0.5 to 5. At 10 or
// less the yaw rate is damped instead: -10 x 0.03 = -0.3.
TEST_P(EmergencyYaw, BySlipWhileMovingDampedWhenNearlyStill) {
    const YawCase c = GetParam();
    v.altitude = c.altitude;
    setSpeeds(0.0, -10.0, c.groundSpeed);
    v.slip = radiansFor(0.5);
    v.angularVel = {0.0, 0.03, 0.0};
    frame(kEmergencyLanding);
    const std::optional<double> yaw = lastYaw();
    ASSERT_EQ(yaw.has_value(), c.yaw.has_value());
    if (c.yaw) {
        EXPECT_NEAR(*yaw, *c.yaw, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, EmergencyYaw,
                         ::testing::Values(YawCase{1000.0, 50.0, std::nullopt},
                                           YawCase{999.0, 10.1, 5.0},
                                           YawCase{999.0, 10.0, -0.3}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m ground speed", info.param.groundSpeed);
    });

struct FlareCase {
    double pitch_deg;
    double vsi;
    std::vector<std::string> horizonLevel;
    double trim;
};

// GoogleTest picks up this overload for failure messages; without it the struct would print as raw
// bytes.
void PrintTo(const FlareCase& c, std::ostream* os) {
    *os << "pitch " << c.pitch_deg << ", vsi " << c.vsi;
}

class EmergencyFlare : public EmergencyTest, public ::testing::WithParamInterface<FlareCase> {};

// Horizon level follows the pitch: released at 2 degrees, engaged at -2, left alone at 0. The last
// two rows differ only in sink, 0 against 0.1, yet expect trims of 1 and 10.
TEST_P(EmergencyFlare, BelowOneHundredMetres) {
    const FlareCase c = GetParam();
    v.altitude = 99.0;
    setPitchDeg(c.pitch_deg);
    setSpeeds(0.0, c.vsi, 5.0);
    frame(kEmergencyLanding);
    EXPECT_EQ(navmodeSwitches(), c.horizonLevel);
    EXPECT_DOUBLE_EQ(lastTrim().value(), c.trim);
}

INSTANTIATE_TEST_SUITE_P(Bands, EmergencyFlare,
                         ::testing::Values(FlareCase{2.0, -6.0, {"-2"}, 18.0},
                                           FlareCase{-2.0, -5.0, {"+2"}, 12.0},
                                           FlareCase{0.0, 0.0, {}, 1.0},
                                           FlareCase{0.0, -0.1, {}, 10.0}),
    [](const auto& info) {
        return caseName("pitch", info.param.pitch_deg, "vsi", info.param.vsi);
    });

struct BrakeCase {
    double groundSpeed;
    double slip_deg;
    double main;  // last main engine level
};

class EmergencyMainBrake : public EmergencyTest, public ::testing::WithParamInterface<BrakeCase> {};

// Braking needs a ground speed above 80 and a slip of at most 0.1 degrees to either side. Rows
// without braking still need a main level of 0 to have been sent, since value() throws on an empty
// optional.
TEST_P(EmergencyMainBrake, FastVesselBrakesOnTheMainEngineBetweenOneAndFiveHundredMetres) {
    const BrakeCase c = GetParam();
    v.altitude = 100.0;
    setSpeeds(0.0, -5.0, c.groundSpeed);
    v.slip = radiansFor(c.slip_deg);
    frame(kEmergencyLanding);
    EXPECT_DOUBLE_EQ(lastMain().value(), c.main);
    EXPECT_EQ(navmodeSwitches(), std::vector<std::string>{"+2"});  // horizon level ensured
}

INSTANTIATE_TEST_SUITE_P(Bounds, EmergencyMainBrake,
                         ::testing::Values(BrakeCase{80.0, 0.0, 0.0}, BrakeCase{81.0, 0.0, -71.0},
                                           BrakeCase{81.0, 0.1, -71.0},
                                           BrakeCase{81.0, 0.11, 0.0},
                                           BrakeCase{81.0, -0.11, 0.0}),
    [](const auto& info) {
        return caseName("ground speed", info.param.groundSpeed, "slip", info.param.slip_deg);
    });

TEST_F(EmergencyTest, AtFiveHundredMetresAndAboveHorizonLevelIsReleased) {
    v.altitude = 500.0;
    v.navmodes[kHorizonLevel] = true;
    frame(kEmergencyLanding);
    EXPECT_EQ(navmodeSwitches(), std::vector<std::string>{"-2"});
    // The scripted vessel has kept the switch, so the second frame finds horizon level off and
    // sends nothing.
    frame(kEmergencyLanding);
    EXPECT_TRUE(navmodeSwitches().empty());
}

struct HoverDescentCase {
    double altitude;
    double gain;  // hover level = gain x -vsi
    bool releasesHoldAltitude;
};

class EmergencyHoverDescent : public EmergencyTest,
                              public ::testing::WithParamInterface<HoverDescentCase> {};

// The gain steps up as the ground nears, and hold altitude is released only in the 1/5 band, where
// a sink of 6 gives 1.2.
TEST_P(EmergencyHoverDescent, ProportionalToTheSinkRate) {
    const HoverDescentCase c = GetParam();
    v.altitude = c.altitude;
    setSpeeds(0.0, -6.0, 5.0);
    v.navmodes = {{kHoldAltitude, true}, {kHorizonLevel, true}};
    setPitchDeg(-1.0);  // below 100 m: horizon level switched on, already on
    frame(kEmergencyLanding);
    EXPECT_DOUBLE_EQ(lastHover().value(), c.gain * 6.0);
    const std::vector<std::string> switches = navmodeSwitches();
    // Looks for this one switch instead of comparing the list, because at 500 m the frame also
    // releases horizon level.
    const bool released = std::find(switches.begin(), switches.end(), "-7") != switches.end();
    EXPECT_EQ(released, c.releasesHoldAltitude);
}

INSTANTIATE_TEST_SUITE_P(Bounds, EmergencyHoverDescent,
                         ::testing::Values(HoverDescentCase{500.0, 1.0 / 10, false},
                                           HoverDescentCase{200.5, 1.0 / 10, false},
                                           HoverDescentCase{200.0, 1.0 / 5, true},
                                           HoverDescentCase{20.5, 1.0 / 5, true},
                                           HoverDescentCase{20.0, 1.0 / 3, false},
                                           HoverDescentCase{10.0, 2.0, false}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m");
    });

TEST_F(EmergencyTest, GroundContactLandsFromEitherBranchAtAnyAltitude) {
    v.groundContact = true;
    autopilot.stewardessOn = 1;
    autopilot.announceStage = 4;  // the emergency landing leaves the sequence where it was
    for (double propellant : {100.0, 0.0}) {
        v.propellant = propellant;
        v.altitude = 3000.0;
        // Sets the emergency preset again on each pass, so the second branch cannot pass on the
        // touchdown mode left by the first.
        frame(kEmergencyLanding);
        EXPECT_EQ(autopilot.APpreset, kTouchdown);
        EXPECT_EQ(lastHover(), 0.0);
        EXPECT_TRUE(played().empty());
    }
    EXPECT_EQ(autopilot.announceStage, 4);
}

}  // namespace
}  // namespace kst::testing
