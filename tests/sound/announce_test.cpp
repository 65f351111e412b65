// The announcement triggers on their own: the flight modes decide when each is called; here
// each one's stage test, gate, slot and new stage, and the orders that matter within a frame.
#include "sound/announce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/autopilot_state.h"
#include "replay/script_host.h"
#include "sound/cues.h"

namespace kst::test {
namespace {

class AnnounceTest : public ::testing::Test {
public:
    void SetUp() override {
        host.load();
        connectSound();
        host.clearCalls();
    }
    // The slots played once at full volume; any other play fails the test.
    std::vector<int> slotsPlayed() const {
        std::vector<int> slots;
        for (const replay::Call& call : host.callsNamed("PlayVesselWaveOBSound")) {
            const int slot = std::get<int>(call.args.at(0));
            EXPECT_EQ(std::get<int>(call.args.at(1)), kPlayOnce) << slot;
            EXPECT_EQ(std::get<int>(call.args.at(2)), 255) << slot;
            EXPECT_EQ(std::get<int>(call.args.at(3)), 0) << slot;
            slots.push_back(slot);
        }
        return slots;
    }
    void at(int stage, int stewardess) {
        autopilot.announceStage = stage;
        autopilot.stewardessOn = stewardess;
        host.clearCalls();
    }
    replay::ScriptHost host;
};

struct Trigger {
    const char* name;
    void (*fire)();
    int fromStage;  // -1: any
    bool gated;
    int slot;       // 0: plays nothing
    int toStage;
};

const Trigger kTriggers[] = {
    {"T1 disengaged", announceDisengaged, -1, false, 0, 0},
    {"T2 lift-off low", announceLiftoffLow, -1, false, 0, 1},
    {"T3 boarding", announceBoarding, 1, true, kSlotBoarding, 2},
    {"T4 short trip", announceShortTrip, -1, false, 0, 6},
    {"T5 cruise start", announceCruiseStart, -1, false, 0, 3},
    {"T6 welcome", announceWelcome, 3, true, kSlotWelcome, 4},
    {"T7 descent end", announceDescentEnd, -1, false, 0, 6},
    {"T8 near base", announceNearBase, 4, false, kSlotChime, 6},
    {"T9 descent announcement", announceCapDescent, 6, true, kSlotCapDescent, 7},
    {"T10 before landing", announceBeforeLanding, 7, true, kSlotBeforeLanding, 8},
    {"T11 final chime", announceFinalChime, 8, false, kSlotChime, 9},
    {"T12 after landing", announceAfterLanding, 9, false, kSlotAfterLanding, 0},
};

const int kStages[] = {0, 1, 2, 3, 4, 6, 7, 8, 9};

// Every trigger from every stage, announcements on and off.
TEST_F(AnnounceTest, EachTriggerTestsItsStageAndGate) {
    for (const Trigger& t : kTriggers) {
        for (int stage : kStages) {
            for (int stewardess : {0, 1}) {
                SCOPED_TRACE(std::string(t.name) + " from stage " + std::to_string(stage) +
                             ", stewardessOn " + std::to_string(stewardess));
                at(stage, stewardess);
                t.fire();
                const bool fires = (t.fromStage < 0 || t.fromStage == stage) &&
                                   (!t.gated || stewardess != 0);
                EXPECT_EQ(autopilot.announceStage, fires ? t.toStage : stage);
                const std::vector<int> expected =
                    fires && t.slot != 0 ? std::vector<int>{t.slot} : std::vector<int>{};
                EXPECT_EQ(slotsPlayed(), expected);
                EXPECT_EQ(autopilot.stewardessOn, stewardess);
            }
        }
    }
}

TEST_F(AnnounceTest, AnyNonZeroSwitchOpensTheGate) {
    at(3, 2);
    announceWelcome();
    EXPECT_EQ(slotsPlayed(), std::vector<int>{kSlotWelcome});
    EXPECT_EQ(autopilot.announceStage, 4);
}

// Mode 4 tests the end of the descent before the distance: both at once skip the chime.
TEST_F(AnnounceTest, DescentEndBeforeNearBaseSkipsTheChime) {
    at(4, 1);
    announceDescentEnd();
    announceNearBase();
    EXPECT_TRUE(slotsPlayed().empty());
    EXPECT_EQ(autopilot.announceStage, 6);
}

// Mode 9 runs the before-landing announcement early and the final chime at the frame's end.
TEST_F(AnnounceTest, BeforeLandingAndFinalChimeInOneFrame) {
    at(7, 1);
    announceBeforeLanding();
    announceFinalChime();
    EXPECT_EQ(slotsPlayed(), (std::vector<int>{kSlotBeforeLanding, kSlotChime}));
    EXPECT_EQ(autopilot.announceStage, 9);
}

// Lift-off below 20 m puts the stage back to 1, so a second climb boards again.
TEST_F(AnnounceTest, SinkingBelowLiftoffHeightBoardsAgain) {
    at(0, 1);
    announceLiftoffLow();
    announceBoarding();
    announceLiftoffLow();
    announceBoarding();
    EXPECT_EQ(slotsPlayed(), (std::vector<int>{kSlotBoarding, kSlotBoarding}));
    EXPECT_EQ(autopilot.announceStage, 2);
}

// A trip flown with the announcements off: the stage moves, nothing plays.
TEST_F(AnnounceTest, TripWithAnnouncementsOffIsSilent) {
    at(0, 0);
    const std::vector<std::pair<void (*)(), int>> trip = {
        {announceLiftoffLow, 1}, {announceBoarding, 1},     {announceCruiseStart, 3},
        {announceWelcome, 3},    {announceNearBase, 3},     {announceDescentEnd, 6},
        {announceCapDescent, 6}, {announceBeforeLanding, 6}, {announceFinalChime, 6},
        {announceAfterLanding, 6}, {announceDisengaged, 0},
    };
    for (const auto& [fire, stage] : trip) {
        fire();
        EXPECT_EQ(autopilot.announceStage, stage);
    }
    EXPECT_TRUE(slotsPlayed().empty());
}

TEST_F(AnnounceTest, WithoutTheAddOnTheStageStillMoves) {
    host.setSoundPresent(false);
    connectSound();
    at(1, 1);
    announceBoarding();
    EXPECT_EQ(autopilot.announceStage, 2);
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace kst::test
