// kst fly --scenario: a host scenario file loaded as the host loads it, and refused where a
// line it models cannot be taken.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fly/scenario_file.h"
#include "fly/report.h"
#include "fly/scenario_trip.h"
#include "fly/trip.h"
#include "fly/trip_args.h"
#include "scratch_dir.h"
#include "sim/earth.h"
#include "sim/flight_model.h"

namespace kst::tools {
namespace {

// A landed stock vessel at Cape Canaveral's first pad, a fifth of its main tank filled, the
// destination Habana's second pad. `vessel` and `extra` add lines to its block and the file.
std::string scenarioText(const std::string& placement, const std::string& vessel = "", const std::string& extra = "") {
    return "BEGIN_ENVIRONMENT\r\n  System Sol\r\n  Date MJD 61041.64\r\nEND_ENVIRONMENT\r\n"
           "BEGIN_FOCUS\r\n  Ship KST-1\r\nEND_FOCUS\r\n"
           "BEGIN_SHIPS\r\nKST-1:DeltaGlider\r\n  STATUS Landed Earth\r\n  " + placement +
           "\r\n  HEADING 90.00\r\n  PRPLEVEL 0:0.200000 1:1.000000\r\n" + vessel +
           "END\r\nEND_SHIPS\r\n"
           "BEGIN_KST\r\n  VERSION 1\r\n  baseName Habana\r\n  pad 2\r\nEND\r\n" + extra;
}

const std::string kOnPadByPos = "POS -80.6759000 28.5227600";
const std::string kOnPadByBase = "BASE Cape Canaveral:1";

class Scenario : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        const std::string path = (scratch_ / "trip.scn").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    TripSetup setup(const std::string& text, const std::string& refuel = "on") {
        TripArgs a;
        a.scenario = write(text);
        a.refuelOnPad = refuel;
        return makeSetup(a);
    }

private:
    testing::ScratchDir scratch_;
};

// The host's load order: the tank levels, the placement, then the pad touchdown of a BASE
// placement, which refuels every tank while "Auto-refuel on pad" is on.
TEST_F(Scenario, BasePlacementStartsFullWhileRefuelOnPadIsOn) {
    struct Case {
        const std::string* placement;
        const char* refuel;
        double propellant_kg;
    };
    const double partLoad_kg = 0.2 * 12900.0 + 600.0, full_kg = 12900.0 + 600.0;
    for (const Case& c : {Case{&kOnPadByBase, "on", full_kg}, Case{&kOnPadByBase, "off", partLoad_kg},
                          Case{&kOnPadByPos, "on", partLoad_kg}, Case{&kOnPadByPos, "off", partLoad_kg}}) {
        SCOPED_TRACE(*c.placement + ", refuel " + c.refuel);
        Trip trip(setup(scenarioText(*c.placement), c.refuel));
        EXPECT_NEAR(trip.simulation().vessel().propellantMass(), c.propellant_kg, 1e-6);
    }
}

// Every touchdown on a pad refuels while the option is on; what the trip used stays what it burnt.
TEST_F(Scenario, LandingOnAPadRefuelsWhileRefuelOnPadIsOn) {
    const std::string text = scenarioText(kOnPadByPos, "  GEAR 1.0000 0.0000\r\n  RCOVER 1.0000 0.0000\r\n");
    const std::string hop = text.substr(0, text.find("baseName")) + "baseName Cape Canaveral\r\n  pad 6\r\nEND\r\n";
    double used_kg[2] = {};
    for (int on = 0; on < 2; ++on) {
        Trip trip(setup(hop, on ? "on" : "off"));
        const TripResult r = trip.run();
        ASSERT_EQ(r.outcome, Outcome::LandedOnPad);
        const double left_kg = trip.simulation().vessel().propellantMass();
        used_kg[on] = r.propellantUsed_kg;
        if (on) {
            EXPECT_DOUBLE_EQ(left_kg, 12900.0 + 600.0);
        } else {
            EXPECT_NEAR(left_kg, 0.2 * 12900.0 + 600.0 - r.propellantUsed_kg, 1e-6);
        }
    }
    EXPECT_GT(used_kg[0], 500.0);
    EXPECT_DOUBLE_EQ(used_kg[0], used_kg[1]);
}

// With a scenario the host's defaults hold: the complex flight model.
TEST_F(Scenario, StartsAsTheFileSaysOnTheComplexFlightModel) {
    const TripSetup s = setup(scenarioText(kOnPadByPos, "  GEAR 1.0000 0.0000\r\n"));
    EXPECT_EQ(s.vessel.thrusters[s.vessel.groups[sim::kGroupHover][0]].maxThrust_N,
              sim::stockVessel(sim::FlightModel::Complex).thrusters[s.vessel.groups[sim::kGroupHover][0]].maxThrust_N);
    EXPECT_EQ(s.bases[s.from.base].name, "Cape Canaveral");
    EXPECT_EQ(s.from.pad, 0);
    EXPECT_TRUE(s.fromOnPad);
    EXPECT_EQ(s.bases[s.to.base].name, "Habana");
    EXPECT_EQ(s.to.pad, 1);  // the block's pad 2, counted from 1
    EXPECT_NEAR(s.start.heading, 90.0 * sim::kDegToRad, 1e-12);
    EXPECT_DOUBLE_EQ(s.scenario.mjd, 61041.64);
    EXPECT_TRUE(s.scenario.hasModuleState);
    ASSERT_EQ(s.scenario.moduleState.size(), 3u);
    EXPECT_EQ(s.scenario.moduleState[1], "  baseName Habana");
    // GEAR 1: down; no RCOVER line: the covers closed.
    EXPECT_EQ(s.start.gearPosition, 1.0);
    EXPECT_TRUE(s.start.gearLeverDown);
    EXPECT_EQ(s.start.retroCoverPosition, 0.0);
    EXPECT_FALSE(s.start.retroCoverLeverOpen);
}

TEST_F(Scenario, GearAndCoverLinesSetStateAndLever) {
    struct Case {
        const char* line;
        double state;
        bool lever;
    };
    for (const Case& c : {Case{"", 0.0, false}, Case{"1.0000 0.0000", 1.0, true}, Case{"0.4000 0.1500", 0.4, true},
                          Case{"0.6000 -0.1500", 0.6, false}, Case{"0.6000 0.0000", 0.6, true}}) {
        SCOPED_TRACE(c.line);
        const std::string lines = *c.line ? std::string("  GEAR ") + c.line + "\r\n  RCOVER " + c.line + "\r\n" : "";
        const TripSetup s = setup(scenarioText(kOnPadByPos, lines));
        EXPECT_DOUBLE_EQ(s.start.gearPosition, c.state);
        EXPECT_EQ(s.start.gearLeverDown, c.lever);
        EXPECT_DOUBLE_EQ(s.start.retroCoverPosition, c.state);
        EXPECT_EQ(s.start.retroCoverLeverOpen, c.lever);
    }
}

// A line the simulated host models but cannot take stops the trip before it flies, naming
// the file and the line.
TEST_F(Scenario, MalformedModelledLinesAreRefusedWithFileAndLine) {
    struct Case {
        std::string text;
        const char* where;  // ":LINE: "
        const char* named;
    };
    const Case cases[] = {
        {scenarioText("BASE Atlantis:1"), ":11: ", "unknown base 'Atlantis'"},
        {scenarioText("BASE Cape Canaveral:0"), ":11: ", "pad 0 of Cape Canaveral does not exist (pads 1-10)"},
        {scenarioText("BASE Cape Canaveral:11"), ":11: ", "pads 1-10"},
        {scenarioText("POS -80.67 north"), ":11: ", "POS latitude wants a number, got 'north'"},
        {scenarioText("POS -80.67 95"), ":11: ", "POS latitude must be -90 to 90"},
        {scenarioText(kOnPadByPos, "  PRPLEVEL 2:0.5\r\n"), ":14: ", "tank 2, the vessel has tanks 0-1"},
        {scenarioText(kOnPadByPos, "  PRPLEVEL 0:1.5\r\n"), ":14: ", "PRPLEVEL's level must be 0 to 1"},
        {scenarioText(kOnPadByPos, "  GEAR down\r\n"), ":14: ", "GEAR wants STATE SPEED"},
        {scenarioText(kOnPadByPos, "  HEADING 0x10\r\n"), ":14: ", "HEADING wants a number"},
        {scenarioText(kOnPadByPos, "  STATUS Orbiting Earth\r\n"), ":14: ", "without its RPOS line"},
        {scenarioText(kOnPadByPos, "  STATUS Orbiting Moon\r\n"), ":14: ", "only Earth"},
        {scenarioText(kOnPadByPos, "  THLEVEL 99:0.5\r\n"), ":14: ", "THLEVEL names thruster 99"},
        {scenarioText(kOnPadByPos, "  STATUS Orbiting Earth\r\n  RPOS 1 2\r\n"), ":15: ", "RPOS wants three numbers"},
        {scenarioText(kOnPadByPos, "", "BEGIN_MFD Left\r\n  TYPE User\r\n"), ":21: ", "has no END_MFD"},
        {"BEGIN_SHIPS\nX:ShuttleA\n  STATUS Landed Earth\nEND\nEND_SHIPS\n", ":2: ", "not ShuttleA"},
        {"BEGIN_FOCUS\n  Ship Y\nEND_FOCUS\nBEGIN_SHIPS\nX:DeltaGlider\nEND\nEND_SHIPS\n", ":2: ", "'Y' is not among"},
        {"BEGIN_SHIPS\nX:DeltaGlider\n  STATUS Landed Earth\nEND\nEND_SHIPS\n", ":2: ", "landed nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string message;
        try {
            setup(c.text);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(std::string("trip.scn") + c.where), std::string::npos) << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
    // The module's block names a base or pad the world lacks.
    std::string text = scenarioText(kOnPadByPos);
    EXPECT_THROW(setup(text.replace(text.find("pad 2"), 5, "pad 9")), std::runtime_error);
}

// What the simulated host does not model is ignored, each label named once at its first line.
TEST_F(Scenario, LinesNotModelledAreListedOnceEach) {
    const std::string text = scenarioText(kOnPadByPos, "  AROT 0 0 0\r\n  RCSMODE 0\r\n  AROT 1 2 3\r\n",
                                          "BEGIN_CAMERA\r\n  MODE Cockpit\r\nEND_CAMERA\r\n"
                                          "BEGIN_ExtMFD\r\nEND\r\n");
    ScenarioFile file = readScenarioFile(write(text));
    sim::VesselSpec vessel = sim::stockVessel(sim::FlightModel::Complex);
    const ScenarioTrip trip = scenarioTrip(file, sim::builtInBases(), vessel, true);
    std::vector<std::string> named;
    for (const ScenarioIgnored& i : trip.ignored) named.push_back(std::to_string(i.line) + " " + i.what);
    EXPECT_EQ(named, (std::vector<std::string>{"14 AROT", "15 RCSMODE", "24 BEGIN_CAMERA block", "27 BEGIN_ExtMFD block"}));
}

// The pilot opens the covers where the cockpit has their switch; the glass cockpit has none,
// and the trip then says why its descent could not brake.
TEST_F(Scenario, PilotOpensTheCoversOnlyFromACockpitWithTheirSwitch) {
    struct Case {
        const char* covers;
        const char* cockpit;
        bool open;
        CoversClosed why;
    };
    for (const Case& c : {Case{"", "", false, CoversClosed::NoSwitch},
                          Case{"", "BEGIN_PANEL\r\nEND_PANEL\r\n", true, CoversClosed::No},
                          Case{"", "BEGIN_VC\r\nEND_VC\r\n", true, CoversClosed::No},
                          Case{"  RCOVER 1.0000 0.0000\r\n", "", true, CoversClosed::No}}) {
        SCOPED_TRACE(std::string(c.covers) + c.cockpit);
        Trip trip(setup(scenarioText(kOnPadByPos, c.covers, c.cockpit)));
        EXPECT_EQ(trip.simulation().vessel().retroCoverLeverOpen(), c.open);
        EXPECT_EQ(trip.result().coversClosed, c.why);
    }
}

// The host hands the module its block and the display its lines before the pilot looks: the
// destination is selected and the page is the one the block names.
TEST_F(Scenario, ModuleFindsTheDestinationSelectedAndThePageShown) {
    const TripSetup s = setup(scenarioText(kOnPadByPos, "", "BEGIN_MFD Left\r\n  TYPE User\r\n  MODE KST\r\n  PAGE DATA\r\nEND_MFD\r\n"));
    sim::SimulationConfig config;
    config.vessel = s.vessel;
    config.start = s.start;
    config.scenario = s.scenario;
    sim::Simulation simulation(config);
    const AutopilotState* state = simulation.plugin()->state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->baseticker, 4);  // Habana
    EXPECT_EQ(state->padticker, 1);
    EXPECT_EQ(state->APmasterOnOff, 0);
    EXPECT_TRUE(simulation.host().displayOpen(0));
    EXPECT_EQ(state->dataPageOn, 1);
    EXPECT_TRUE(simulation.host().logLines().empty());
}

// The scenario's MFD block opens KST on its display, and the pilot selects the destination
// there from what the display shows.
TEST_F(Scenario, PilotEngagesOnTheDisplayTheScenarioOpens) {
    Trip trip(setup(scenarioText(kOnPadByPos, "", "BEGIN_MFD Right\r\n  TYPE User\r\n  MODE kst\r\nEND_MFD\r\n")));
    EXPECT_TRUE(trip.simulation().host().displayOpen(1));
    EXPECT_FALSE(trip.simulation().host().displayOpen(0));
    const AutopilotState* state = trip.simulation().plugin()->state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->baseticker, 4);  // Habana
    EXPECT_EQ(state->padticker, 1);
    trip.frame();
    EXPECT_EQ(state->APmasterOnOff, 1);
}

// What the module says of a block it will not take reaches the trip's summary: the pilot of
// a resumed trip learns why the autopilot is off.
TEST_F(Scenario, SummaryShowsTheModulesLogLines) {
    std::string text = scenarioText(kOnPadByPos);
    text.replace(text.find("VERSION 1"), 9, "VERSION 1\r\n  APmasterOnOff 1");
    TripSetup s = setup(text);
    s.timeLimit_s = 1.0;
    Trip trip(s);
    const TripResult r = trip.run();
    ASSERT_EQ(r.hostLog.size(), 1u);
    std::ostringstream summary;
    printSummary(summary, r);
    EXPECT_NE(summary.str().find("Host log:\n  " + r.hostLog[0] + "\n"), std::string::npos) << summary.str();
    EXPECT_EQ(summaryJson(r)["host_log"][0], r.hostLog[0]);
}

}  // namespace
}  // namespace kst::tools
