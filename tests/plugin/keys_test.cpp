/*
 * Presses keys on an open display and checks what they change in the shared autopilot record.
 * Digits select a mode without engaging it, letters toggle switches or step through bases and
 * pads, and the space bar engages or starts the release. What the space bar does depends on the
 * master switch first, then on ground contact, then on the distance to the base. No frame is
 * stepped in these tests, so what the record shows comes from the keys alone.
 */
#include <limits>

#include "plugin/keys.h"
#include "plugin_fixture.h"

namespace kst::test {
namespace {

class KeyTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // The tests below rely on the pads of these bases: three at the first, one at the second,
        // none at the third.
        host.bases = threeBases();
        ASSERT_TRUE(host.open(1));
        host.clearCalls();
    }
};

TEST_F(KeyTest, DigitKeysSelectTheirModeAndNothingElse) {
    // For modes 1 to 9 the code is the mode plus one; mode 0 comes after 9, at 0x0B.
    const struct { unsigned code; int mode; } digits[] = {
        {0x02, 1}, {0x03, 2}, {0x04, 3}, {0x05, 4}, {0x06, 5},
        {0x07, 6}, {0x08, 7}, {0x09, 8}, {0x0A, 9}, {0x0B, 0},
    };
    for (const auto& digit : digits) {
        EXPECT_TRUE(press(digit.code)) << digit.code;
        EXPECT_EQ(autopilot.APpreset, digit.mode) << digit.code;
        EXPECT_EQ(autopilot.APmasterOnOff, 0);
        EXPECT_EQ(autopilot.takeoffTime, 0.0);
    }
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(KeyTest, TogglesTurnOneIntoZeroAndAnythingElseIntoOne) {
    const struct { unsigned code; int AutopilotState::*field; } toggles[] = {
        {0x1F, &AutopilotState::stewardessOn},
        {0x20, &AutopilotState::dataPageOn},
        {0x2E, &AutopilotState::cabinOn},
    };
    for (const auto& toggle : toggles) {
        EXPECT_TRUE(press(toggle.code));
        EXPECT_EQ(autopilot.*toggle.field, 1);
        EXPECT_TRUE(press(toggle.code));
        EXPECT_EQ(autopilot.*toggle.field, 0);
        // Any value but 1 must become 1. A logical not would turn 7 into 0, and flipping the
        // lowest bit would give 6.
        autopilot.*toggle.field = 7;
        EXPECT_TRUE(press(toggle.code));
        EXPECT_EQ(autopilot.*toggle.field, 1);
    }
}

TEST_F(KeyTest, KeysOutsideTheTableAreLeftToTheHost) {
    const AutopilotState before = autopilot;
    // 0x139 does not fit into a byte; cut down to one it would become 0x39, so the full code has
    // to be compared.
    for (unsigned code : {0x01u, 0x0Cu, 0x10u, 0x22u, 0x1Eu, 0x38u, 0x3Au, 0xFFu, 0x139u}) {
        EXPECT_FALSE(press(code)) << code;
    }
    EXPECT_EQ(autopilot.APpreset, before.APpreset);
    EXPECT_EQ(autopilot.baseticker, before.baseticker);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(KeyTest, BaseKeysWrapAndReturnToTheFirstPad) {
    // Starts on a later pad, so that the return to pad 0 can be seen.
    autopilot.padticker = 2;
    EXPECT_TRUE(press(key::B));
    EXPECT_EQ(autopilot.baseticker, 1);
    EXPECT_EQ(autopilot.padticker, 0);
    press(key::B);
    press(key::B);  // past the last base
    EXPECT_EQ(autopilot.baseticker, 0);
    autopilot.padticker = 1;
    EXPECT_TRUE(press(key::V));  // before the first
    EXPECT_EQ(autopilot.baseticker, 2);
    EXPECT_EQ(autopilot.padticker, 0);
    press(key::V);
    EXPECT_EQ(autopilot.baseticker, 1);
}

TEST_F(KeyTest, PadKeysWrapWithinTheSelectedBase) {
    // Stepping back from pad 0 of three lands on pad 2, and one step forward returns to 0.
    EXPECT_TRUE(press(key::O));
    EXPECT_EQ(autopilot.padticker, 2);
    EXPECT_TRUE(press(key::P));
    EXPECT_EQ(autopilot.padticker, 0);
    press(key::P);
    press(key::P);
    EXPECT_EQ(autopilot.padticker, 2);
    EXPECT_EQ(autopilot.baseticker, 0);

    autopilot.baseticker = 1;  // one pad: both keys stay on it
    autopilot.padticker = 0;
    press(key::P);
    EXPECT_EQ(autopilot.padticker, 0);
    press(key::O);
    EXPECT_EQ(autopilot.padticker, 0);
}

TEST_F(KeyTest, EmptyListsLeaveTheSelectionAtZeroWithoutAskingOutsideThem) {
    // An empty list has no count to wrap by, so the keys are still taken but the pad stays at 0.
    autopilot.baseticker = 2;  // no pads
    for (unsigned code : {key::P, key::O, key::P}) {
        EXPECT_TRUE(press(code));
        EXPECT_EQ(autopilot.padticker, 0);
    }
    host.bases.clear();
    autopilot.baseticker = 0;
    for (unsigned code : {key::B, key::V, key::P, key::O}) {
        EXPECT_TRUE(press(code));
        EXPECT_EQ(autopilot.baseticker, 0);
        EXPECT_EQ(autopilot.padticker, 0);
    }
    host.vessel().groundContact = true;
    EXPECT_TRUE(press(key::Space));
    EXPECT_EQ(autopilot.stewardessOn, 1) << "no base counts as far away";
    // The message is built only when the check fails, so front() is not reached while misuse is
    // empty.
    EXPECT_TRUE(host.misuse.empty()) << host.misuse.front();
}

TEST_F(KeyTest, BaseKeysBringASelectionBackIntoAListThatShrank) {
    autopilot.baseticker = 2;
    // The selection 2 now lies outside a list of one. A plain step back would give 1 and a plain
    // step forward 3, both still outside; 0 is the only valid result.
    host.bases.resize(1);
    press(key::V);
    EXPECT_EQ(autopilot.baseticker, 0);
    autopilot.baseticker = 2;
    press(key::B);
    EXPECT_EQ(autopilot.baseticker, 0);
    EXPECT_TRUE(host.misuse.empty());
}

// --- space bar

struct EngageCase {
    // Becomes part of the test's name, so GoogleTest needs it to be unique and free of blanks and
    // punctuation.
    const char* name;
    double distanceMetres;
    // The value expected after the press, not the one the test starts from.
    int stewardessOn;
};

// Takes the parameter through WithParamInterface, because KeyTest already brings the testing::Test
// base that TestWithParam would add again.
class SpaceBarOnTheGround : public KeyTest, public ::testing::WithParamInterface<EngageCase> {};

TEST_P(SpaceBarOnTheGround, EngagesLiftOffAndSetsTheAnnouncementsByDistance) {
    host.vessel().groundContact = true;
    // Splits the distance over two axes as 0.6 and 0.8, whose squares add up to 1: 20000 m becomes
    // 12000 and 16000. A check of one axis alone would find the vessel near.
    host.vessel().relPos = {GetParam().distanceMetres * 0.6, 0.0, GetParam().distanceMetres * 0.8};
    host.time = 1234.5;
    autopilot.APpreset = 4;
    autopilot.stewardessOn = 1 - GetParam().stewardessOn;  // overwritten
    autopilot.landingTime = 99.0;
    EXPECT_TRUE(press(key::Space));
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    EXPECT_EQ(autopilot.APpreset, 1);
    EXPECT_EQ(autopilot.takeoffTime, 1234.5);
    EXPECT_EQ(autopilot.landingTime, 99.0);
    EXPECT_EQ(autopilot.stewardessOn, GetParam().stewardessOn);
    EXPECT_TRUE(host.calls().empty()) << "a key sets no control";
}

// The limit itself belongs to the far side: 19999 m gives 0 and 20000 m gives 1.
INSTANTIATE_TEST_SUITE_P(Distances, SpaceBarOnTheGround,
                         ::testing::Values(EngageCase{"Near", 19999.0, 0},
                                           EngageCase{"ExactlyTwentyKm", 20000.0, 1},
                                           EngageCase{"Far", 250000.0, 1},
                                           EngageCase{"Infinite", std::numeric_limits<double>::infinity(), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyTest, SpaceBarInFlightSwitchesOnAndKeepsTheMode) {
    autopilot.APpreset = 3;
    autopilot.stewardessOn = 0;
    host.time = 50.0;
    EXPECT_TRUE(press(key::Space));
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    EXPECT_EQ(autopilot.APpreset, 3);
    EXPECT_EQ(autopilot.takeoffTime, 0.0);
    EXPECT_EQ(autopilot.stewardessOn, 0);
}

TEST_F(KeyTest, SpaceBarWhileEngagedOnlySelectsDisengage) {
    for (bool onGround : {false, true}) {
        // With ground contact a disengaged autopilot would go to lift-off. Mode 0 in both rounds
        // shows that the master switch is looked at first.
        host.vessel().groundContact = onGround;
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = 7;
        EXPECT_TRUE(press(key::Space));
        EXPECT_TRUE(press(key::Space));  // before Disengage has finished: nothing more
        EXPECT_EQ(autopilot.APmasterOnOff, 1);
        EXPECT_EQ(autopilot.APpreset, 0);
        EXPECT_EQ(autopilot.takeoffTime, 0.0);
    }
}

TEST_F(KeyTest, SpaceBarMeasuresTheDisplaysVesselNotTheFocusVessel) {
    host.vessel("V2").groundContact = true;
    host.vessel("V2").relPos = {5000.0, 0.0, 0.0};
    // V1 is airborne and 90 km away. Measuring it by mistake would select no lift-off, or would
    // set stewardessOn to 1.
    host.vessel("V1").relPos = {90000.0, 0.0, 0.0};
    ASSERT_TRUE(host.open(2, "V2"));
    EXPECT_TRUE(press(key::Space, 2));
    EXPECT_EQ(autopilot.APpreset, 1) << "V2 is on the ground, the focus vessel V1 is not";
    EXPECT_EQ(autopilot.stewardessOn, 0);
}

}  // namespace
}  // namespace kst::test
