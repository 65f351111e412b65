// The time-acceleration guard: a mode whose laws cannot fly faster brings the host's time
// acceleration down to its limit on entry and whenever the pilot raises it past that; it
// never raises it, and the status page says so.
#include "mode_fixture.h"

namespace kst::testing {
namespace {

std::vector<double> setsOf(const replay::ScriptHost& host) {
    std::vector<double> sets;
    for (const replay::Call& c : host.callsNamed("oapiSetTimeAcceleration")) sets.push_back(std::get<double>(c.args[0]));
    return sets;
}

TEST_F(ModeTest, GuardedModesLowerTheTimeAccelerationToTheirLimitAndNeverRaiseIt) {
    struct Case {
        int mode;
        double limit;
    };
    for (const Case c : {Case{kLiftoff, 30}, Case{kTurnToBase, 30}, Case{kCruise, 10}, Case{kDescent, 10},
                         Case{kBaseHeadingCapture, 30}, Case{kPadApproach, 30}, Case{kPadHeadingCapture, 30},
                         Case{kPadLanding, 2}, Case{kEmergencyLanding, 1}}) {
        SCOPED_TRACE(c.mode);
        host.changeTimeAcceleration(1.0);
        timeAccelGuardMode = -1;  // each case enters its mode afresh
        host.timeAccel = 100.0;   // as a scenario could start, unheard by the module
        frame(c.mode);
        EXPECT_EQ(setsOf(host), std::vector<double>{c.limit});
        // The pilot raises it past the limit while the mode runs: it comes down again.
        host.changeTimeAcceleration(1000.0);
        frame(c.mode);
        EXPECT_EQ(setsOf(host), std::vector<double>{c.limit});
        // Below the limit it is the pilot's.
        host.changeTimeAcceleration(c.limit / 2);
        frame(c.mode);
        EXPECT_TRUE(setsOf(host).empty());
    }
}

TEST_F(ModeTest, StatusPageSaysTheLimitWhileTheLoweringModeRuns) {
    host.changeTimeAcceleration(100.0);
    frame(kCruise);
    auto pageHas = [&](const std::string& text) {
        host.clearCalls();
        host.redraw(1);
        for (const replay::Call& c : host.callsNamed("TextOutA")) {
            if (std::get<std::string>(c.args[0]).find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(pageHas("Time acceleration limited to 10x"));
    autopilot.APpreset = kDescent;
    host.changeTimeAcceleration(5.0);
    frame(kDescent);
    EXPECT_FALSE(pageHas("Time acceleration limited"));
}

}  // namespace
}  // namespace kst::testing
