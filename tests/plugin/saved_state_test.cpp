// The module's block in a scenario file and the MFD's page line: a save read back gives the
// same record, a selection-only block selects and stays off, and a block that cannot be
// trusted leaves the autopilot off with one log line naming what is wrong.
#include <algorithm>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "plugin/keys.h"

namespace kst::test {
namespace {

using Lines = std::vector<std::string>;

class SavedStateTest : public PluginTest {
protected:
    void SetUp() override {
        host.bases = threeBases();
        host.bases[2].name = "Cape Canaveral";  // a name with a blank, and no pads
        PluginTest::SetUp();
        host.open(1);
        host.clearCalls();
    }

    // A flight in the cruise towards Alpha's third pad, with every memory set to something
    // other than its load value and times that no short decimal writes exactly.
    void flyACruise() {
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = kCruise;
        autopilot.baseticker = 0;
        autopilot.padticker = 2;
        autopilot.stewardessOn = 1;
        autopilot.cabinOn = 1;
        autopilot.dataPageOn = 1;
        autopilot.landingclearance = 1;
        autopilot.announceStage = 4;
        autopilot.alertLinesShown = 7;
        autopilot.takeoffTime = 0.1 + 0.2;
        autopilot.landingTime = 1.0 / 3.0;
        speedHoldLatch = 1;
        nearBaseLatch = 1;
        host.time = 412.0 + 1.0 / 60.0;
        host.vessel().altitude = 1234.5678901234567;
        host.vessel().navmodes[kHorizonLevel] = true;
        host.vessel().navmodes[kHoldAltitude] = true;
        holdTargetAboveGround_m = 187.65432109876543;
        // The surfaces the cruise last commanded; the speed brake it has not.
        commandedSurfaceLevel[kElevator] = 1.0;
        commandedSurfaceLevel[kAilerons] = -1.0;
        commandedSurfaceLevel[kElevatorTrim] = 0.1 + 0.2 - 0.25;
    }

    // The module as the host starts it again, at another time.
    void restart(double time) {
        host.unload();
        host.load();
        host.time = time;
        host.vessel().navmodes.clear();
        host.clearCalls();
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const replay::Call& call : host.callsNamed("oapiWriteLog")) lines.push_back(std::get<std::string>(call.args.at(0)));
        return lines;
    }

    static Lines withEnd(Lines lines) {
        lines.emplace_back("END");
        return lines;
    }
};

TEST_F(SavedStateTest, ASaveReadBackGivesTheSameRecordAndTheFirstFrameRestoresTheNavModesAndSurfaces) {
    flyACruise();
    const AutopilotState before = autopilot;
    const Lines block = host.saveState();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.front(), "  VERSION 1");
    for (const std::string& line : block) EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
    EXPECT_EQ(host.callsNamed("oapiWriteLine").size(), block.size());

    restart(host.time);  // the same clock: every time reads back exactly
    host.loadState(withEnd(block));
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    EXPECT_EQ(autopilot.APpreset, kCruise);
    EXPECT_EQ(autopilot.baseticker, 0);
    EXPECT_EQ(autopilot.padticker, 2);
    EXPECT_EQ(autopilot.stewardessOn, 1);
    EXPECT_EQ(autopilot.cabinOn, 1);
    EXPECT_EQ(autopilot.dataPageOn, 1);
    EXPECT_EQ(autopilot.landingclearance, 1);
    EXPECT_EQ(autopilot.announceStage, 4);
    EXPECT_EQ(autopilot.alertLinesShown, 7);
    EXPECT_EQ(autopilot.takeoffTime, before.takeoffTime);
    EXPECT_EQ(autopilot.landingTime, before.landingTime);
    EXPECT_EQ(speedHoldLatch, 1);
    EXPECT_EQ(nearBaseLatch, 1);
    EXPECT_TRUE(std::none_of(block.begin(), block.end(), [](const std::string& l) { return l.rfind("  speedBrakeLevel", 0) == 0; }))
        << "never commanded: no line";

    // The host brings back no navigation mode; the first frame does, hold altitude with the
    // height above the ground it had, not the height of the moment.
    host.vessel().altitude = 1300.0;
    host.step();
    EXPECT_TRUE(host.vessel().navmodes[kHorizonLevel]);
    EXPECT_TRUE(host.vessel().navmodes[kHoldAltitude]);
    const auto target = host.callsNamed("SetHoverHoldAltitude");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(numberArg(target[0], 0), 187.65432109876543);
    EXPECT_TRUE(std::get<replay::BoolArg>(target[0].args.at(1)).value) << "above the ground";
    EXPECT_EQ(holdTargetAboveGround_m, 187.65432109876543);
    // Nor the surfaces' positions: the first frame commands again, before the cruise's own
    // law, the levels the saved flight last commanded, and no others.
    const auto surfaces = levels("SetControlSurfaceLevel");
    ASSERT_GE(surfaces.size(), 3u);
    const std::vector<std::pair<int, double>> again{{kElevator, 1.0}, {kAilerons, -1.0}, {kElevatorTrim, 0.1 + 0.2 - 0.25}};
    const std::vector<std::pair<int, double>> first(surfaces.begin(), surfaces.begin() + 3);
    EXPECT_EQ(first, again);
    host.clearCalls();
    host.step();
    EXPECT_TRUE(host.callsNamed("SetHoverHoldAltitude").empty()) << "only the first frame restores";
    EXPECT_EQ(levels("SetControlSurfaceLevel").size(), surfaces.size() - 3) << "only the first frame commands again";
}

TEST_F(SavedStateTest, TimesCountOnFromTheLoadingHostsClock) {
    flyACruise();
    autopilot.takeoffTime = 100.0;
    autopilot.landingTime = 400.0;
    const Lines block = host.saveState();
    restart(0.0);
    host.loadState(withEnd(block));
    EXPECT_DOUBLE_EQ(autopilot.takeoffTime, 100.0 - (412.0 + 1.0 / 60.0));
    EXPECT_DOUBLE_EQ(autopilot.landingTime - autopilot.takeoffTime, 300.0);
}

TEST_F(SavedStateTest, ASelectionOnlyBlockSelectsAndStaysOff) {
    host.loadState({"VERSION 1", "baseName Alpha", "pad 2", "END"});
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(autopilot.APmasterOnOff, 0);
    EXPECT_EQ(autopilot.baseticker, 0);
    EXPECT_EQ(autopilot.padticker, 1) << "pads count from 1 in the block";
    host.step();
    EXPECT_TRUE(host.callsNamed("ActivateNavmode").empty());

    // The name wins over a stale index; a base without a pad line starts at its first.
    restart(0.0);
    host.loadState({"  VERSION 1", "  baseName Bravo", "  baseticker 2", "END"});
    EXPECT_EQ(autopilot.baseticker, 1);
    EXPECT_EQ(autopilot.padticker, 0);
}

TEST_F(SavedStateTest, UnknownItemsAreSkippedAndALaterVersionFliesOnlyWithEverythingItNeeds) {
    flyACruise();
    Lines block = host.saveState();
    block[0] = "  VERSION 2";
    block.insert(block.begin() + 1, "  cabinPressure 0.8");
    restart(host.time);
    host.loadState(withEnd(block));
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(autopilot.APmasterOnOff, 1);

    Lines lacking;
    for (const std::string& line : block) {
        if (line.find("announceStage") == std::string::npos) lacking.push_back(line);
    }
    restart(host.time);
    host.loadState(withEnd(lacking));
    EXPECT_EQ(autopilot.APmasterOnOff, 0);
    EXPECT_EQ(logLines(), Lines{"KST: saved state not used (announceStage: missing in a block of version 2 "
                                "(this KST writes 1)); the autopilot is off"});
}

// A lift-off saved on the pad meets the engage's lift check where it resumes: the host's
// auto-refuel may have filled the vessel past what its hover lifts.
TEST_F(SavedStateTest, ALiftOffSavedOnThePadResumesOnlyIfTheHoverLiftsTheLoad) {
    struct Case {
        const char* what;
        double mass_kg;
        bool resumes;
    };
    const Case cases[] = {{"as saved", 20000.0, true}, {"refuelled on the pad", 24500.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart(1.0);
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = kLiftoff;
        const Lines block = host.saveState();
        restart(2.0);
        replay::ScriptVessel& v = host.vessel();
        v.groundContact = true;
        v.mass = c.mass_kg;
        v.weight = {0.0, -9.8 * c.mass_kg, 0.0};
        v.hoverCount = 1;
        v.hoverThrust[0] = 232333.0;
        v.hoverDir[0] = {0.0, 1.0, 0.0};
        v.hoverPropellant[0] = 10000.0;
        host.loadState(withEnd(block));
        EXPECT_EQ(autopilot.APmasterOnOff, c.resumes ? 1 : 0);
        EXPECT_EQ(autopilot.engageRefused, c.resumes ? 0 : 1);
        EXPECT_EQ(logLines().size(), c.resumes ? 0u : 1u);
        host.step();
        EXPECT_EQ(host.callsNamed("IncThrusterGroupLevel").empty(), !c.resumes);
    }
}

// Each corrupt block, loaded while a flight is on: the autopilot goes off, nothing of the
// block is taken, and the host's log gets one line that names the fault.
TEST_F(SavedStateTest, ACorruptBlockLeavesTheAutopilotOffWithOneLogLine) {
    flyACruise();
    const Lines good = host.saveState();
    const auto edited = [&](const std::string& item, const std::string& replacement) {
        Lines lines;
        for (const std::string& line : good) {
            if (line.rfind("  " + item + " ", 0) != 0) lines.push_back(line);
            else if (!replacement.empty()) lines.push_back("  " + item + " " + replacement);
        }
        return lines;
    };
    struct Case {
        const char* what;
        Lines lines;
        const char* logged;
    };
    Lines twice = withEnd(good);
    twice.emplace_back("BEGIN_KST");
    twice.insert(twice.end(), good.begin(), good.end());
    twice.emplace_back("END");
    Lines nested = good;
    nested.insert(nested.begin() + 3, "BEGIN_KST");
    Lines repeated = good;
    repeated.push_back("  APpreset 4");
    Lines noVersion(good.begin() + 1, good.end());
    const Case cases[] = {
        {"a field missing", withEnd(edited("nearBaseLatch", "")), "(nearBaseLatch: missing)"},
        {"a number cut", withEnd(edited("takeoffTime", "0.30000000000000004e")), "(takeoffTime: not a finite number"},
        {"an integer cut", withEnd(edited("pad", "")), "(pad: missing)"},
        {"a bad mode", withEnd(edited("APpreset", "12")), "(APpreset: out of range: 12)"},
        {"a surface beyond its stop", withEnd(edited("elevatorTrimLevel", "1.5")), "(elevatorTrimLevel: out of range: 1.5)"},
        {"a word for a number", withEnd(edited("announceStage", "four")), "(announceStage: not a whole number"},
        {"a switch beyond 1", withEnd(edited("APmasterOnOff", "2")), "(APmasterOnOff: out of range: 2)"},
        {"a base that does not exist", withEnd(edited("baseName", "Atlantis")), "(baseName: no base \"Atlantis\""},
        {"a pad beyond the base's", withEnd(edited("pad", "4")), "(pad: out of range: 4 of 3 pads)"},
        {"a duplicated BEGIN_KST", withEnd(nested), "(a second BEGIN_KST inside the block)"},
        {"a second block in the file", twice, "(a second BEGIN_KST block in the scenario)"},
        {"a block without END", good, "(the file ends before the block's END)"},
        {"an item twice", withEnd(repeated), "(APpreset: given twice)"},
        {"no version first", withEnd(noVersion), "(VERSION: missing: the block must open with it)"},
        {"an empty block", {"END"}, "(VERSION: missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart(1.0);
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = kDescent;
        autopilot.baseticker = 1;
        host.loadState(c.lines);
        EXPECT_EQ(autopilot.APmasterOnOff, 0);
        EXPECT_EQ(autopilot.APpreset, kDisengage);
        if (std::string(c.what) != "a second block in the file") {
            EXPECT_EQ(autopilot.baseticker, 1) << "nothing of the block is taken";
        }
        const Lines logged = logLines();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
        host.step();
        EXPECT_TRUE(host.callsNamed("ActivateNavmode").empty());
    }
}

TEST_F(SavedStateTest, TheMfdLinesNameThePageShown) {
    press(key::D);
    EXPECT_EQ(host.saveDisplay(1), Lines{"  PAGE DATA"});
    press(key::D);
    EXPECT_EQ(host.saveDisplay(1), Lines{"  PAGE STATUS"});

    host.loadDisplay(1, {"PAGE DATA", "ZOOM 3", "END_MFD"});
    EXPECT_EQ(autopilot.dataPageOn, 1);
    EXPECT_TRUE(logLines().empty()) << "other lines are skipped";
    host.loadDisplay(1, {"PAGE MAP", "END_MFD"});
    EXPECT_EQ(autopilot.dataPageOn, 1);
    EXPECT_EQ(logLines().size(), 1u);
}

}  // namespace
}  // namespace kst::test
