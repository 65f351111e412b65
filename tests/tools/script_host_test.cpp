/*
 * Drives a ScriptHost through the host interface and checks the state it keeps, the calls it
 * records and the answers it gives. Commands mostly go in through the focus vessel, and the
 * results are read either back through that interface or from the state behind it; the two can
 * differ on purpose, as with levels beyond full. The last test turns recorded text calls into rows
 * of characters without needing a host object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "replay/script_host.h"

namespace kst::replay {
namespace {

class ScriptHostTest : public ::testing::Test {
protected:
    // Looks up the focus vessel on every call, so it follows setFocus. It must not be used after
    // clearFocus, when the pointer is null.
    host::Vessel& v() { return *host.focusVessel(); }
    ScriptHost host;
};

TEST_F(ScriptHostTest, MainEngineIsOneSignedAxisWithARetroSide) {
    v().setEngineLevel(0, 2.5);
    EXPECT_EQ(host.vessel().mainLevel, 1.0);
    EXPECT_EQ(host.vessel().retroLevel, 0.0);
    v().setEngineLevel(0, -0.3);
    EXPECT_EQ(host.vessel().mainLevel, 0.0);
    EXPECT_EQ(host.vessel().retroLevel, 0.3);
    EXPECT_EQ(v().engineLevel(0), 0.0) << "never negative while the retro fires";
    v().incEngineLevel(0, 0.25);
    EXPECT_EQ(host.vessel().mainLevel, 0.25);
    EXPECT_EQ(host.vessel().retroLevel, 0.3) << "increments neither start nor stop the retro";
    // 0.25 - 1.0 stops at zero and does not spill over into the retro.
    v().incEngineLevel(0, -1.0);
    EXPECT_EQ(host.vessel().mainLevel, 0.0);
    v().setEngineLevel(0, -HUGE_VAL);
    EXPECT_EQ(host.vessel().retroLevel, 1.0);
    v().setEngineLevel(0, 0.0);
    EXPECT_EQ(host.vessel().retroLevel, 0.0);
    const Call& last = host.calls().back();
    EXPECT_EQ(last.call, "SetEngineLevel");
    EXPECT_EQ(last.vessel, "V1");
    // The log keeps the 2.5 that was asked for, although the level itself was cut to 1.0.
    EXPECT_EQ(std::get<double>(host.callsNamed("SetEngineLevel")[0].args[1]), 2.5) << "recorded unlimited";
}

TEST_F(ScriptHostTest, LevelsAreKeptWithinTheHostsLimits) {
    v().setThrusterGroupLevel(2, 1.7);
    EXPECT_EQ(v().thrusterGroupLevel(2), 1.0);
    v().incThrusterGroupLevel(2, -3.0);
    EXPECT_EQ(v().thrusterGroupLevel(2), 0.0);
    // The 150 steps add up to 1.5. Cutting at the limit gives exactly 1.0, so an exact comparison
    // works in spite of rounding in the sum.
    for (int i = 0; i < 150; ++i) v().incThrusterGroupLevel(2, 0.01);
    EXPECT_EQ(v().thrusterGroupLevel(2), 1.0);
    v().setControlSurfaceLevel(4, -175.0);
    EXPECT_EQ(v().controlSurfaceLevel(4), -1.0);
    v().setControlSurfaceLevel(4, 0.0);
    EXPECT_EQ(v().controlSurfaceLevel(4), 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit can show that a plain zero is kept.
    EXPECT_FALSE(std::signbit(v().controlSurfaceLevel(4)));
    v().setAttitudeRotLevel(1, 175.0);
    v().setAttitudeLinLevel(0, -HUGE_VAL);
    EXPECT_EQ(host.vessel().rotLevels[1], 1.0);
    EXPECT_EQ(host.vessel().linLevels[0], -1.0);
}

// Steps sent at full pile up behind a reading that stays at full, and must be undone before it
// moves; within the frame a step moves the reading at once, as on the simulated host.
TEST_F(ScriptHostTest, UnlimitedIncrementsPileUpBehindAReadingWithinZeroAndOne) {
    host.vessel().levelsUnlimited = true;
    v().setEngineLevel(0, 1.0);
    for (int i = 0; i < 500; ++i) v().incEngineLevel(0, 0.002);
    host.step();
    EXPECT_NEAR(host.vessel().mainLevel, 2.0, 1e-9);
    EXPECT_EQ(v().engineLevel(0), 1.0);
    v().incEngineLevel(0, -0.002);
    // The stored level is now 1.998, but within the frame the step is taken from the reading of
    // 1.0. After host.step() the reading is the stored level cut to 1.0 again.
    EXPECT_NEAR(v().engineLevel(0), 0.998, 1e-9) << "within the frame";
    host.step();
    EXPECT_EQ(v().engineLevel(0), 1.0) << "after it";
    // 600 steps take 1.2 off the stored 1.998, which leaves 0.798, back in the range where the
    // reading follows.
    for (int i = 0; i < 600; ++i) v().incEngineLevel(0, -0.002);
    host.step();
    EXPECT_NEAR(v().engineLevel(0), 0.798, 1e-9);
    v().setThrusterGroupLevel(2, 0.0);
    v().incThrusterGroupLevel(2, -0.5);
    v().incThrusterGroupLevel(2, 0.25);
    host.step();
    EXPECT_EQ(v().thrusterGroupLevel(2), 0.0);
    // -0.5 + 0.25 leaves -0.25 stored, while the reading stops at zero.
    EXPECT_EQ(host.vessel().hoverLevel, -0.25);
}

TEST_F(ScriptHostTest, NavmodesAndReceiverKeepWhatTheyWereSet) {
    EXPECT_FALSE(v().navmodeActive(7));
    v().activateNavmode(7);
    EXPECT_TRUE(v().navmodeActive(7));
    v().deactivateNavmode(7);
    EXPECT_FALSE(v().navmodeActive(7));
    v().setNavReceiver(0, 402);
    EXPECT_EQ(v().navReceiverChannel(0), 402);
}

TEST_F(ScriptHostTest, ObjectNameFillsTheBufferWithoutATerminatorLikeTheRealHost) {
    host.bases = {{"Palmdale AF Plant 42", {}}, {"Habana", {}}};
    host::ObjectHandle earth = host.objectByName("Earth");
    ASSERT_NE(earth, nullptr);
    EXPECT_EQ(host.objectByName("Mars"), nullptr);
    char buffer[24];
    // The filler shows which bytes were written. The 20-character name fills all 20 bytes, so byte
    // 20 is still '#' and the string below needs an explicit length.
    std::memset(buffer, '#', sizeof buffer);
    host.objectName(host.baseByIndex(earth, 0), buffer, 20);
    EXPECT_EQ(std::string(buffer, 21), "Palmdale AF Plant 42#");
    std::memset(buffer, '#', sizeof buffer);
    host.objectName(host.baseByIndex(earth, 1), buffer, 20);
    EXPECT_STREQ(buffer, "Habana");
    // The short name takes six bytes and a terminator; the rest of the buffer is not padded.
    EXPECT_EQ(buffer[7], '#');
    std::memset(buffer, '#', sizeof buffer);
    host.objectName(host.baseByIndex(earth, 0), buffer, 8);
    EXPECT_EQ(std::string(buffer, 9), "Palmdale#");
}

TEST_F(ScriptHostTest, QueriesOutsideTheListsAreNotedAndAnsweredHarmlessly) {
    host::ObjectHandle earth = host.objectByName("Earth");
    EXPECT_EQ(host.baseCount(earth), 1);
    host::ObjectHandle base = host.baseByIndex(earth, 0);
    EXPECT_EQ(host.basePadCount(base), 1);
    // The nines are markers: a query that fails must leave them as they are. lng is set again
    // below because the successful query overwrites it.
    double lng = 9, lat = 9, radius = 9;
    EXPECT_TRUE(host.basePadEquPos(base, 0, &lng, &lat, &radius));
    EXPECT_EQ(host.navChannel(host.basePadNav(base, 0)), 40);
    EXPECT_FLOAT_EQ(host.navFrequency(host.basePadNav(base, 0)), 110.0f);
    EXPECT_TRUE(host.misuse.empty());

    EXPECT_EQ(host.baseByIndex(earth, 1), nullptr);
    lng = 9;
    EXPECT_FALSE(host.basePadEquPos(base, 1, &lng, &lat, &radius));
    EXPECT_EQ(lng, 9) << "nothing written";
    int status = 5;
    EXPECT_FALSE(host.basePadStatus(base, -1, &status));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(host.basePadNav(base, 3), nullptr);
    // One note for each of the four bad queries above, a negative index included.
    EXPECT_EQ(host.misuse.size(), 4u);
}

TEST_F(ScriptHostTest, FocusVesselAndItsPosition) {
    // Naming V2 creates it but does not move the focus.
    host.vessel("V2").heading = 2.0;
    host.vessel("V2").equPos = {0.1, 0.2, 6.4e6};
    double heading = 0;
    ASSERT_TRUE(host.heading(host.focusObject(), &heading));
    EXPECT_EQ(heading, 0.0) << "V1, the first vessel, keeps the focus";
    host.setFocus("V2");
    ASSERT_TRUE(host.heading(host.focusObject(), &heading));
    EXPECT_EQ(heading, 2.0);
    double lng, lat, radius;
    ASSERT_TRUE(host.focusEquPos(&lng, &lat, &radius));
    EXPECT_EQ(lat, 0.2);
    host.clearFocus();
    EXPECT_EQ(host.focusVessel(), nullptr);
}

// Builds a text call as the host would record it, with the position in pixels.
Call textOut(const std::string& text, int x, int y) {
    Call call;
    call.call = "TextOutA";
    call.args = {text};
    call.mfd = 1;
    call.x = x;
    call.y = y;
    return call;
}

TEST(ScreenRows, TextsLandInNineByElevenCells) {
    EXPECT_TRUE(ScriptHost::screenRows({}).empty());
    // The column is x div 9 and the row y div 11, so the text at (90, 22) starts at column 10 of
    // row 2. Later texts overwrite earlier ones cell by cell, which turns HELLO into "HEX O". Row
    // 1 has no text and stays as an empty string, so the rows below keep their place.
    const std::vector<Call> drawing = {
        textOut("HELLO", 0, 0),
        textOut("X", 18, 5),        // row 0, column 2: replaces the L
        textOut(" ", 35, 10),       // column 3 (35 div 9), a blank replaces too
        textOut("ab  ", 9, 33),     // row 3, trailing blanks cut
        textOut("\xFC", 90, 22),    // a byte is one character
    };
    EXPECT_EQ(ScriptHost::screenRows(drawing),
              (std::vector<std::string>{"HEX O", "", std::string(10, ' ') + "\xFC", " ab"}));
}

}  // namespace
}  // namespace kst::replay
