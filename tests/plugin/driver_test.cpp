/*
 * Runs the autopilot's frame driver by setting the mode and master switch straight in the shared
 * record and stepping the host. Results are read from the call log, the vessel's surfaces and the
 * record itself. Mode 0 releases the controls and works the elevator trim down over several
 * frames, and clears the master switch once the trim reads zero. Touchdown mode stores the landing
 * time and hands over to mode 0. touchdownCheck and ensureHorizonLevel are called directly,
 * without a frame.
 */
#include <cmath>

#include "guidance/driver.h"
#include "plugin_fixture.h"

namespace kst::test {
namespace {

class DriverTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // Loading the plugin logs its mode registration, which would spoil the checks for an empty
        // log. No display is opened, as the driver needs none.
        host.clearCalls();
    }
    void engage(int preset) {
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = preset;
    }
    double trim() { return host.vessel().surfaces[kElevatorTrim]; }
};

TEST_F(DriverTest, MasterSwitchOffLeavesTheVesselUntouchedInEveryMode) {
    host.vessel().groundContact = true;
    for (int preset : {0, 1, 3, 5, 7, 9, 99}) {
        autopilot.APpreset = preset;
        host.step(3);
    }
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(autopilot.landingTime, 0.0);
    EXPECT_EQ(autopilot.APpreset, 99);
}

TEST_F(DriverTest, UnknownModeNumbersRunNothing) {
    // These are the neighbours of 0 to 9 and of 99. An unknown number stays selected and is not
    // reset to a known mode.
    for (int preset : {-1, 10, 98, 100}) {
        engage(preset);
        host.step();
        EXPECT_EQ(autopilot.APpreset, preset);
    }
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(DriverTest, DisengageReleasesControlsInOrderAndEndsOnAZeroTrim) {
    engage(0);
    autopilot.landingclearance = 1;
    autopilot.announceStage = 8;
    host.vessel().surfaces[kElevator] = 0.4;
    host.vessel().hoverLevel = 0.5;
    host.step();
    std::vector<std::string> names;
    // Joins the call with its first argument, so axis 1 gives "SetAttitudeRotLevel1" and one list
    // comparison covers both the order and the targets.
    for (const replay::Call& call : host.calls()) names.push_back(call.call + std::to_string(std::get<int>(call.args[0])));
    EXPECT_EQ(names, (std::vector<std::string>{"SetControlSurfaceLevel2", "SetAttitudeRotLevel0",
                                               "SetAttitudeRotLevel1", "SetAttitudeRotLevel2",
                                               "SetAttitudeLinLevel0", "SetAttitudeLinLevel1",
                                               "SetAttitudeLinLevel2"}));
    for (const replay::Call& call : host.calls()) EXPECT_EQ(numberArg(call, 1), 0.0);
    EXPECT_EQ(autopilot.landingclearance, 0);
    EXPECT_EQ(autopilot.announceStage, 0);
    EXPECT_EQ(autopilot.APmasterOnOff, 0) << "trim read exactly 0";
    EXPECT_EQ(host.vessel().surfaces[kElevator], 0.4) << "the elevator is left as it was";
    // The first frame found the trim at 0 and cleared the master switch, so the second must
    // command nothing.
    host.clearCalls();
    host.step();
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(DriverTest, TrimIsWashedOutAcrossItsBands) {
    // Beyond 0.001 either way the command is 0.001 of the opposite sign, however large the
    // reading; from there inwards, limit included, it is 0. So 0.0010001 gives -0.001 and 0.001
    // gives 0. Only an exact zero, of either sign, counts as finished: -1e-300 still gets a
    // command.
    const struct { double reading; std::optional<double> commanded; } cases[] = {
        {0.3, -0.001},     {-0.3, 0.001},     {0.0010001, -0.001}, {-0.0010001, 0.001},
        {0.001, 0.0},      {-0.001, 0.0},     {0.0005, 0.0},       {-1e-300, 0.0},
        {HUGE_VAL, -0.001}, {-HUGE_VAL, 0.001}, {0.0, std::nullopt}, {-0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        host.clearCalls();
        // Needed in every round, because a case that reads zero leaves the master switch off.
        engage(0);
        host.vessel().surfaces[kElevatorTrim] = c.reading;
        host.step();
        const auto trims = levels("SetControlSurfaceLevel");
        if (c.commanded) {
            // The first surface command belongs to the release of the controls and comes in every
            // frame; the trim command follows it.
            ASSERT_EQ(trims.size(), 2u) << c.reading;
            EXPECT_EQ(trims[1], std::make_pair(kElevatorTrim, *c.commanded)) << c.reading;
            EXPECT_EQ(autopilot.APmasterOnOff, 1) << c.reading;
        } else {
            EXPECT_EQ(trims.size(), 1u) << "no trim command at " << c.reading;
            EXPECT_EQ(autopilot.APmasterOnOff, 0);
        }
    }
}

TEST_F(DriverTest, TrimWashOutSequenceEndsWithTheMasterSwitchOff) {
    engage(0);
    host.vessel().surfaces[kElevatorTrim] = 0.3;
    host.step();
    EXPECT_EQ(trim(), -0.001);
    host.step();
    EXPECT_EQ(trim(), 0.0);
    // The frame that commands 0 had still read -0.001. The switch goes off one frame later, when
    // the 0 is read back.
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    host.step();
    EXPECT_EQ(autopilot.APmasterOnOff, 0);
}

TEST_F(DriverTest, TouchdownRecordsTheLandingTimeInOneFrameThenDisengages) {
    engage(kTouchdown);
    host.time = 4321.0;
    autopilot.takeoffTime = 100.0;
    host.step();
    EXPECT_EQ(autopilot.landingTime, 4321.0);
    EXPECT_EQ(autopilot.APpreset, 0);
    EXPECT_EQ(autopilot.takeoffTime, 100.0);
    EXPECT_TRUE(host.calls().empty()) << "touchdown gives no command";
    // A later time shows that the second frame, now in mode 0, does not overwrite the landing
    // time.
    host.time = 4322.0;
    host.step();
    EXPECT_EQ(autopilot.landingTime, 4321.0);
    EXPECT_FALSE(host.callsNamed("SetAttitudeRotLevel").empty()) << "Disengage runs";
}

TEST_F(DriverTest, TouchdownCheckReleasesHoldHoverAndHorizonOnGroundContact) {
    replay::ScriptVessel& v = host.vessel();
    v.navmodes = {{kHorizonLevel, true}, {kHoldAltitude, true}};
    v.hoverLevel = 0.6;
    // The master switch stays off here: touchdownCheck acts on ground contact alone and selects
    // the mode passed to it.
    autopilot.APpreset = 9;
    touchdownCheck(*host.focusVessel(), 99);
    EXPECT_TRUE(host.calls().empty()) << "airborne: nothing";
    EXPECT_EQ(autopilot.APpreset, 9);

    v.groundContact = true;
    touchdownCheck(*host.focusVessel(), 99);
    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_EQ(host.calls()[0].call, "DeactivateNavmode");
    EXPECT_EQ(std::get<int>(host.calls()[0].args[0]), kHoldAltitude);
    EXPECT_EQ(host.calls()[1].call, "SetThrusterGroupLevel");
    EXPECT_EQ(host.calls()[2].call, "DeactivateNavmode");
    EXPECT_EQ(std::get<int>(host.calls()[2].args[0]), kHorizonLevel);
    EXPECT_EQ(v.hoverLevel, 0.0);
    EXPECT_EQ(autopilot.APpreset, 99);
}

TEST_F(DriverTest, EnsureHorizonLevelActivatesOnlyWhenOff) {
    ensureHorizonLevel(*host.focusVessel());
    ensureHorizonLevel(*host.focusVessel());
    ASSERT_EQ(host.callsNamed("ActivateNavmode").size(), 1u);
    EXPECT_TRUE(host.vessel().navmodes[kHorizonLevel]);
}

TEST_F(DriverTest, EachFrameFliesTheVesselThatHasTheFocusNow) {
    host.vessel("V2");
    engage(0);
    // Both trims must be away from zero. A zero on V1 would switch the autopilot off in the first
    // frame, and V2 would never be flown.
    host.vessel("V1").surfaces[kElevatorTrim] = 0.5;
    host.vessel("V2").surfaces[kElevatorTrim] = 0.5;
    host.step();
    host.setFocus("V2");
    host.step();
    std::vector<std::string> flown;
    for (const replay::Call& call : host.callsNamed("SetAttitudeRotLevel")) flown.push_back(call.vessel);
    EXPECT_EQ(flown, (std::vector<std::string>{"V1", "V1", "V1", "V2", "V2", "V2"}));
}

TEST_F(DriverTest, NoFocusVesselMeansNoFrame) {
    engage(kTouchdown);
    host.clearFocus();
    host.step(2);
    // One frame in this mode would have changed the preset to 0, so the unchanged number proves
    // that none ran.
    EXPECT_EQ(autopilot.APpreset, kTouchdown);
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace kst::test
