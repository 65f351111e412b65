// The pilot of `kst fly`: gear levers worked on the display's prompts after a reaction time,
// the retro covers opened before engaging, and a touchdown on the hull judged a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "case_name.h"
#include "fly/pilot.h"
#include "fly/trip.h"

namespace kst::tools {
namespace {

sim::TextSurface pageShowing(const char* text) {
    sim::TextSurface page;
    page.textOut(0, 0, "KST AUTOPILOT", 13);
    if (text != nullptr) page.textOut(0, 22, text, static_cast<int>(std::strlen(text)));
    return page;
}

sim::StartState inFlight(bool gearDown) {
    sim::StartState s;
    s.landed = false;
    s.altitude_m = 500e3;
    s.gearPosition = gearDown ? 1.0 : 0.0;
    s.gearLeverDown = gearDown;
    return s;
}

struct PromptCase {
    const char* text;
    bool gearDownBefore;
    bool raisesGear;
    bool gearDownAfter;
};

void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << (c.text ? c.text : "(no prompt)") << (c.gearDownBefore ? ", gear down" : ", gear up")
        << (c.raisesGear ? "" : ", never raised");
}

class PilotPrompts : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PilotPrompts, LeverMovesOnlyAfterTheReactionTime) {
    const PromptCase c = GetParam();
    sim::SimVessel vessel(sim::defaultVessel(), inFlight(c.gearDownBefore), 0.0);
    PilotHabits habits;
    habits.raisesGear = c.raisesGear;
    Pilot pilot(habits);
    pilot.seePage(10.0, pageShowing(c.text));
    pilot.act(11.0, vessel);
    EXPECT_EQ(vessel.gearLeverDown(), c.gearDownBefore) << "too early";
    pilot.act(11.5, vessel);
    EXPECT_EQ(vessel.gearLeverDown(), c.gearDownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PilotPrompts,
    ::testing::Values(PromptCase{nullptr, true, true, true}, PromptCase{nullptr, false, true, false},
                      PromptCase{"CHECK GEAR UP", true, true, false},
                      PromptCase{"!!!! CHECK GEAR UP !!!!", true, true, false},
                      PromptCase{"CHECK GEAR UP", true, false, true},
                      PromptCase{"CHECK GEAR DOWN", false, true, true},
                      PromptCase{"CHECK GEAR DOWN - EMERGENCY OVERRIDE", false, false, true},
                      PromptCase{"ALTITUDE 1000 M", false, true, false}),
    [](const auto& info) {
        const PromptCase& c = info.param;
        const std::string_view text = c.text != nullptr ? c.text : "no prompt";
        return kst::testing::caseName(text.starts_with("!!!!") ? "flashing" : "", text,
                                      c.gearDownBefore ? "gear down" : "gear up", c.raisesGear ? "" : "never raised");
    });

// A prompt that stays on the page asks once: a lever moved by hand afterwards stays.
TEST(Pilot, AStandingPromptIsObeyedOnce) {
    sim::SimVessel vessel(sim::defaultVessel(), inFlight(true), 0.0);
    Pilot pilot;
    for (double t = 0.0; t < 3.0; t += 0.5) {
        pilot.seePage(t, pageShowing("CHECK GEAR UP"));
        pilot.act(t, vessel);
    }
    EXPECT_FALSE(vessel.gearLeverDown());
    vessel.setGearLever(true);
    for (double t = 3.0; t < 6.0; t += 0.5) {
        pilot.seePage(t, pageShowing("CHECK GEAR UP"));
        pilot.act(t, vessel);
    }
    EXPECT_TRUE(vessel.gearLeverDown());
    pilot.seePage(6.0, pageShowing(nullptr));
    pilot.seePage(6.5, pageShowing("CHECK GEAR UP"));  // a new prompt
    pilot.act(8.0, vessel);
    EXPECT_FALSE(vessel.gearLeverDown());
}

TEST(Pilot, OpensTheRetroCoversBeforeEngagingUnlessCareless) {
    for (bool opens : {true, false}) {
        TripSetup setup;
        setup.pilot.opensRetroCovers = opens;
        Trip trip(setup);
        EXPECT_EQ(trip.simulation().vessel().retroCoverLeverOpen(), opens);
        EXPECT_EQ(trip.simulation().plugin()->state()->APmasterOnOff, 1);
    }
}

// Hovering over the pad with the gear up: the pilot lowers it on the display's prompt and
// lands; a pilot who never reacts touches down on the hull, which is a crash.
TEST(Pilot, TouchdownWithTheGearNotDownIsACrash) {
    for (double reaction_s : {1.5, 1e9}) {
        SCOPED_TRACE(reaction_s);
        TripSetup setup;
        setup.airborne = true;
        setup.air = {28.5227, -80.6759, 150.0, 0.0, 0.0};
        setup.airborneMode = 6;
        setup.to = {1, 0};
        setup.timeLimit_s = 300.0;
        setup.pilot.reaction_s = reaction_s;
        Trip trip(setup);
        EXPECT_FALSE(trip.simulation().vessel().gearFullyDown());
        const TripResult r = trip.run();
        EXPECT_TRUE(r.touchedDown);
        EXPECT_EQ(r.outcome, reaction_s < 10 ? Outcome::LandedOnPad : Outcome::Crashed);
    }
}

}  // namespace
}  // namespace kst::tools
