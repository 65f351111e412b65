// The flight recorder's judgement of whole flights, fed frame by frame from scripted phases:
// every touchdown counts, the pad needs the autopilot to have flown there, the ground is never
// passed and a state that stops being finite ends the trip as diverged.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fly/flight_recorder.h"

namespace kst::testing {
namespace {

using tools::FlightRecorder;
using tools::FrameSample;
using tools::Outcome;

constexpr double kStep_s = 0.1;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A stretch of flight with the same readings every frame.
struct Phase {
    double duration_s = 1.0;
    bool contact = false;
    bool rest = false;
    double altitude_m = 100.0;  // above the ground
    double ground_m = 0.0;      // the terrain's elevation
    double sink_mps = 0.0;
    int mode = 7;
    double pad_m = 0.0;
    double bank_deg = 0.0;
    double propellant_kg = 1000.0;
    double airspeed_mps = 50.0;
    bool stateFinite = true;
};

// Phases of a vessel on the pad and in the air.
Phase ground(double seconds, int mode, double pad_m = 0.0) {
    return {.duration_s = seconds, .contact = true, .rest = true, .altitude_m = 3.0, .mode = mode, .pad_m = pad_m,
            .airspeed_mps = 0.0};
}
Phase air(double seconds, int mode, double sink_mps = 0.0, double pad_m = 0.0) {
    return {.duration_s = seconds, .altitude_m = 100.0, .sink_mps = sink_mps, .mode = mode, .pad_m = pad_m};
}
// On the ground, not at rest (still sliding or braking).
Phase moving(double seconds, int mode, double pad_m = 0.0) {
    Phase p = ground(seconds, mode, pad_m);
    p.rest = false;
    p.airspeed_mps = 10.0;
    return p;
}

Phase plateau(Phase p) {
    p.ground_m = 700.0;
    return p;
}

// A destination pad on the equator at longitude 0 of a planet of this radius: with it a
// phase's pad distance is given as the vessel's latitude, as a trip gives it.
constexpr double kPlanetRadius_m = 6.4e6;
const tools::GroundPlace kEquatorPad{0.0, 0.0, 1.0, kPlanetRadius_m};

tools::TripResult fly(const std::vector<Phase>& phases, double timeLimit_s = 1e5, bool byPosition = false) {
    FlightRecorder recorder(timeLimit_s);
    double t = 0.0;
    for (const Phase& p : phases) {
        const int frames = std::max(1, static_cast<int>(std::lround(p.duration_s / kStep_s)));
        for (int i = 0; i < frames && !recorder.finished(); ++i) {
            FrameSample s;
            s.time_s = t;
            s.contact = p.contact;
            s.atRest = p.rest;
            s.stateFinite = p.stateFinite;
            s.altitude_m = p.ground_m + p.altitude_m;
            s.heightAboveGround_m = p.altitude_m;
            s.airspeed_mps = p.airspeed_mps;
            s.sink_mps = p.sink_mps;
            s.bank_rad = p.bank_deg * 3.14159265358979323846 / 180.0;
            s.propellant_kg = p.propellant_kg;
            s.padDistance_m = p.pad_m;
            if (byPosition) {
                s.padDistance_m = kNaN;  // not read
                s.pad = &kEquatorPad;
                s.latitude = p.pad_m / kPlanetRadius_m;
            }
            s.mode = p.mode;
            s.modeKnown = true;
            recorder.observe(s);
            t += kStep_s;
        }
    }
    return recorder.result();
}

struct OutcomeCase {
    const char* name;
    std::vector<Phase> phases;
    Outcome outcome;
    double timeLimit_s = 1e5;
};

TEST(FlightRecorder, JudgesTheWholeFlight) {
    const Phase pad = ground(5, 1);
    const OutcomeCase cases[] = {
        {"flown from the pad to the pad", {pad, air(100, 7), air(1, 9, 1.0), ground(20, -1, 2.0)}, Outcome::LandedOnPad},
        {"flown down 300 m from the pad", {pad, air(100, 7), air(1, 9, 1.0, 300), ground(20, -1, 300)},
         Outcome::LandedElsewhere},
        // A start in the air at altitude 0 touches at once, then flies on: the first contact
        // is not the landing, the hard one far away is.
        {"airborne start at altitude 0, crash far away",
         {air(0.1, 3), moving(0.3, 3), air(500, 3, 0, 2.6e6), air(1, 3, 16.5, 2.6e6), ground(20, -1, 2.6e6)},
         Outcome::Crashed},
        {"soft touchdown, lift-off, hard touchdown",
         {pad, air(50, 7), air(1, 9, 1.0), moving(1, 99), air(5, -1, 8.0), ground(20, -1)}, Outcome::Crashed},
        {"bounce after the autopilot's touchdown",
         {pad, air(50, 7), air(1, 9, 1.0), moving(0.3, 99), air(0.5, -1, 0.5), ground(20, -1)},
         Outcome::LandedOnPad},
        {"banked touchdown", {pad, air(50, 7), [] { Phase p = air(1, 9, 1.0); p.bank_deg = 40; return p; }(),
                              ground(20, -1)},
         Outcome::Crashed},
        // The autopilot off (--mode 0) or declaring its touchdown at once (--mode 9): the
        // vessel pops off the gear and falls back onto the pad with nobody flying it.
        {"autopilot off, vessel falls back onto the pad",
         {air(0.1, 0), moving(0.2, -1), air(3, -1, 2.0), ground(20, -1, 5.0)}, Outcome::NotFlown},
        {"touchdown mode at once, vessel falls back onto the pad",
         {air(0.1, 9), moving(0.1, 99), air(3, -1, 2.0), ground(20, -1, 5.0)}, Outcome::NotFlown},
        {"sliding for hours with the autopilot off",
         {pad, air(100, 4, 0, 5e4), air(1, 4, 2.0, 5e4), moving(4 * 3600, -1, 5e4)}, Outcome::OnGroundMoving,
         5 * 3600},
        {"taxiing under the autopilot at the time limit", {pad, air(10, 4), air(1, 4, 1.0), moving(100, 4)},
         Outcome::OnGroundMoving, 50},
        {"sinking through the surface from the pad",
         {pad, [] { Phase p = moving(5, -1); p.altitude_m = -3; return p; }()}, Outcome::Crashed},
        // On a plateau 700 m up: the mean-radius altitude says nothing about the ground.
        {"from a plateau to a pad on it",
         {plateau(ground(5, 1)), plateau(air(100, 7)), plateau(air(1, 9, 1.0)), plateau(ground(20, -1, 2.0))},
         Outcome::LandedOnPad},
        {"sinking through a plateau's surface",
         {plateau(pad), plateau([] { Phase p = moving(5, -1); p.altitude_m = -3; return p; }())}, Outcome::Crashed},
        {"still in the air at the time limit", {pad, air(100, 3)}, Outcome::StillFlying, 50},
        {"never leaves the pad", {ground(100, 1)}, Outcome::NeverLifted, 50},
        {"bounces on the start pad and stays", {ground(5, 1), air(0.3, 1), ground(100, 1)}, Outcome::NeverLifted, 50},
        {"at rest on the pad when the time runs out", {pad, air(20, 7), air(1, 9, 1.0), ground(20, -1)},
         Outcome::LandedOnPad, 30},
    };
    for (const OutcomeCase& c : cases) {
        const tools::TripResult r = fly(c.phases, c.timeLimit_s);
        EXPECT_EQ(tools::outcomeText(r.outcome), std::string(tools::outcomeText(c.outcome))) << c.name;
        // The same, the distances worked out from the position.
        const tools::TripResult byPosition = fly(c.phases, c.timeLimit_s, true);
        EXPECT_EQ(tools::outcomeText(byPosition.outcome), std::string(tools::outcomeText(c.outcome))) << c.name;
        EXPECT_NEAR(byPosition.restDistance_m, r.restDistance_m, 1e-6 * (1.0 + r.restDistance_m)) << c.name;
        EXPECT_NEAR(byPosition.touchdownDistance_m, r.touchdownDistance_m, 1e-6 * (1.0 + r.touchdownDistance_m))
            << c.name;
    }
}

TEST(FlightRecorder, ReportsTheLastTouchdownAndTheFlightUpToIt) {
    const tools::TripResult r = fly(
        {air(0.1, 3), moving(0.3, 3), air(500, 3, 0, 2.6e6), air(1, 3, 16.5, 2.6e6), ground(20, -1, 2.6e6)});
    EXPECT_EQ(r.touchdowns, 2);
    EXPECT_DOUBLE_EQ(r.touchdownSink_mps, 16.5);
    EXPECT_DOUBLE_EQ(r.touchdownDistance_m, 2.6e6);
    EXPECT_NEAR(r.flightTime_s, 501.4, 0.15);
    EXPECT_NEAR(r.touchdownTime_s, 501.4, 0.15);
}

// A stiff gear bounces the vessel off its start pad (here 420 m from the destination) before
// it lifts off: that contact is no touchdown, and the flight is timed from the real lift-off
// to the end of the time in the air.
TEST(FlightRecorder, TimesTheFlightFromTheLiftOffAndIgnoresTheStartPadsBounce) {
    struct Case {
        const char* name;
        std::vector<Phase> phases;
        bool touchedDown;
        double flightTime_s;
    };
    const Phase bounce[] = {ground(5, 1, 420), air(0.3, 1, 0.0, 420), moving(0.2, 1, 420)};
    Phase nan = air(1, 3, 0.0, 1e4);
    nan.altitude_m = kNaN;
    const Case cases[] = {
        {"bounce, flight, divergence", {bounce[0], bounce[1], bounce[2], air(100, 3, 0.0, 1e4), nan}, false, 100.0},
        {"bounce, flight, touchdown, lift-off again, divergence",
         {bounce[0], bounce[1], bounce[2], air(50, 3), air(1, 9, 1.0), moving(1, 99), air(30, 3), nan}, true, 82.0},
        {"bounce, flight, landing", {bounce[0], bounce[1], bounce[2], air(50, 7), air(1, 9, 1.0), ground(20, -1)},
         true, 51.0},
    };
    for (const Case& c : cases) {
        const tools::TripResult r = fly(c.phases);
        EXPECT_EQ(r.touchedDown, c.touchedDown) << c.name;
        if (r.touchedDown) {
            EXPECT_EQ(r.touchdowns, 1) << c.name;
            EXPECT_DOUBLE_EQ(r.touchdownDistance_m, 0.0) << c.name;
        }
        EXPECT_NEAR(r.flightTime_s, c.flightTime_s, 0.15) << c.name;
    }
}

TEST(FlightRecorder, NotesPropellantRunningOutAndWhetherTheDescentStarted) {
    const auto dry = [](Phase p) {
        p.propellant_kg = 0.0;
        return p;
    };
    const tools::TripResult r =
        fly({ground(5, 1), air(100, 3), air(50, 4), dry(air(30, 7, 0.0, 400)), dry(air(1, 7, 12.0, 400)),
             dry(ground(20, -1, 400))});
    EXPECT_EQ(r.outcome, Outcome::Crashed);
    ASSERT_TRUE(r.propellantOut);
    EXPECT_NEAR(r.propellantOutTime_s, 155.0, 0.15);
    EXPECT_EQ(r.propellantOutMode, 7);
    EXPECT_TRUE(r.cruised);
    EXPECT_TRUE(r.descentStarted);
    EXPECT_DOUBLE_EQ(r.propellantUsed_kg, 1000.0);
}

TEST(FlightRecorder, NonFiniteStateEndsTheTripAsDivergedWithTheLastFiniteFigures) {
    struct Case {
        const char* name;
        Phase bad;
    };
    const auto broken = [](auto change) {
        Phase p = air(1, 3, 0.0, 1e4);
        change(p);
        return p;
    };
    const Case cases[] = {
        {"altitude NaN", broken([](Phase& p) { p.altitude_m = kNaN; })},
        {"airspeed infinite", broken([](Phase& p) { p.airspeed_mps = kInf; })},
        {"sink rate NaN", broken([](Phase& p) { p.sink_mps = kNaN; })},
        {"propellant NaN", broken([](Phase& p) { p.propellant_kg = kNaN; })},
        {"pad distance NaN", broken([](Phase& p) { p.pad_m = kNaN; })},
        {"host state not finite", broken([](Phase& p) { p.stateFinite = false; })},
        // In contact with a broken state: not a made-up touchdown.
        {"NaN while touching the ground", broken([](Phase& p) {
             p.contact = true;
             p.altitude_m = kNaN;
         })},
    };
    for (const Case& c : cases) {
        const tools::TripResult r = fly({ground(5, 1), air(100, 3, 0.0, 1e4), c.bad, ground(20, -1)});
        EXPECT_EQ(r.outcome, Outcome::Diverged) << c.name;
        EXPECT_NEAR(r.simTime_s, 105.0, 0.15) << c.name;
        EXPECT_FALSE(r.touchedDown) << c.name;
        for (double figure : {r.maxAltitude_m, r.maxAirspeed_mps, r.flightTime_s, r.propellantUsed_kg, r.restDistance_m}) {
            EXPECT_TRUE(std::isfinite(figure)) << c.name;
        }
        EXPECT_DOUBLE_EQ(r.maxAirspeed_mps, 50.0) << c.name;
        EXPECT_DOUBLE_EQ(r.restDistance_m, 1e4) << c.name;

        // Broken from the first frame: still diverged, and the mode it was in is known.
        const tools::TripResult first = fly({c.bad});
        EXPECT_EQ(first.outcome, Outcome::Diverged) << c.name;
        EXPECT_EQ(first.modes.size(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace kst::testing
