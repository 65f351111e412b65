// A trip saved as the host saves a scenario (kst fly --save-at) and resumed from it (kst fly
// --scenario) flies on as the uninterrupted trip does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "fly/scenario_flight.h"
#include "fly/scenario_save.h"
#include "fly/trip.h"
#include "fly/trip_args.h"
#include "scratch_dir.h"
#include "sim/earth.h"

namespace kst::tools {
namespace {

class Resume : public ::testing::Test {
protected:
    // The trip flown whole, saving at `saveAt_s` when given.
    TripResult fly(const TripArgs& a, double saveAt_s = -1.0, const std::string& path = "") {
        TripSetup s = makeSetup(a);
        if (saveAt_s >= 0.0) {
            s.saveAt_s = saveAt_s;
            s.savePath = path;
        }
        Trip trip(s);
        const TripResult r = trip.run();
        std::string error;
        EXPECT_TRUE(trip.finishRecording(error)) << error;
        return r;
    }
    // kst fly's own trips fly the easy model and refuel nowhere.
    static TripArgs resumeArgs(const std::string& path, const std::string& host = "2016") {
        TripArgs a;
        a.scenario = path;
        a.flightModel = "easy";
        a.refuelOnPad = "off";
        a.host = host;
        return a;
    }
    std::string file(const std::string& name) { return (scratch_ / name).string(); }

private:
    testing::ScratchDir scratch_;
};

double liftoff(const TripResult& r) { return r.touchdownTime_s - r.flightTime_s; }

// The default trip saved early in the cruise, in the descent and in the pad landing. Each
// resumed trip lands as the whole one: same outcome, touchdown within 1 m and 0.1 m/s. Its
// flight time is within 1 s in the pad landing only: the descent and the pad approach
// magnify any difference at all, the surfaces restarting at rest as much as the rounding of
// the saved state and of the restarted clock, to seconds (docs/resume.md).
TEST_F(Resume, TheDefaultTripSavedAtThreePointsLandsAsTheWholeTrip) {
    const TripArgs whole;
    const TripResult w = fly(whole);
    ASSERT_EQ(w.outcome, Outcome::LandedOnPad);
    struct Case {
        double fraction;
        double flightTime_s;
    };
    for (const Case c : {Case{0.1, 20.0}, Case{0.5, 20.0}, Case{0.9, 1.0}}) {
        SCOPED_TRACE(c.fraction);
        const double at_s = liftoff(w) + c.fraction * w.flightTime_s;
        const std::string path = file("saved.scn");
        const TripResult again = fly(whole, at_s, path);
        EXPECT_EQ(again.touchdownTime_s, w.touchdownTime_s);  // the save does not touch the trip
        TripSetup s = makeSetup(resumeArgs(path));
        Trip trip(s);
        const TripResult r = trip.run();
        EXPECT_EQ(r.outcome, w.outcome);
        EXPECT_NEAR(r.touchdownDistance_m, w.touchdownDistance_m, 1.0);
        EXPECT_NEAR(r.touchdownSink_mps, w.touchdownSink_mps, 0.1);
        // The resumed simulation's clock starts again at 0.
        const double saved_s = std::ceil(at_s / s.step_s - 1e-9) * s.step_s;
        EXPECT_NEAR(saved_s + r.touchdownTime_s - liftoff(w), w.flightTime_s, c.flightTime_s);
    }
}

// A save in each mode resumes in that mode, the master switch on, and flies on to the
// uninterrupted trip's outcome. Mode 5 (the emergency landing) from a start in the descent with
// almost empty tanks.
TEST_F(Resume, ASaveInEachModeResumesInThatMode) {
    TripArgs normal;
    TripArgs emergency;
    emergency.airborne = "24.5,-81.8,3000,190,150";
    emergency.mode = 4;
    emergency.propellant = "0:0.01,1:0.01";
    const TripResult n = fly(normal), e = fly(emergency);
    std::vector<std::pair<const TripArgs*, ModeEntry>> saves;
    for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 99}) {
        const TripResult& r = mode == 5 ? e : n;
        for (const ModeEntry& m : r.modes) {
            if (m.mode == mode) {
                saves.push_back({mode == 5 ? &emergency : &normal, m});
                break;
            }
        }
    }
    ASSERT_EQ(saves.size(), 10u);
    for (const auto& [args, entry] : saves) {
        SCOPED_TRACE("mode " + std::to_string(entry.mode));
        const std::string path = file("mode.scn");
        const TripResult whole = fly(*args, entry.time_s, path);
        Trip trip(makeSetup(resumeArgs(path)));
        const AutopilotState* state = trip.simulation().plugin()->state();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->APmasterOnOff, 1);
        EXPECT_EQ(state->APpreset, entry.mode);
        // Saved after the touchdown, the trip resumes on the ground: no flight of its own to judge.
        if (entry.mode != 99) EXPECT_EQ(trip.run().outcome, whole.outcome);
    }
}

// On the 2016 generation increments sent at full thrust pile up in a thruster's stored level
// (the lift-off's attitude thrusters pass 100); THLEVEL keeps them, and the resumed vessel has
// the same stored levels.
TEST_F(Resume, StoredLevelsAboveOneResumeAsSaved) {
    const std::string path = file("levels.scn");
    std::vector<double> stored;
    {
        // One simulation at a time: the module is one library with one host.
        Trip trip(makeSetup(TripArgs{}));
        const auto& levels = trip.simulation().vessel().storedThrusterLevels();
        while (!trip.finished() && *std::max_element(levels.begin(), levels.end()) < 2.0) trip.frame();
        stored = levels;
        std::ofstream(path) << savedScenarioText(trip.simulation(), "stored levels");
    }
    ASSERT_GE(*std::max_element(stored.begin(), stored.end()), 2.0);
    Trip resumed(makeSetup(resumeArgs(path)));
    const auto& loaded = resumed.simulation().vessel().storedThrusterLevels();
    ASSERT_EQ(loaded.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_NEAR(loaded[i], stored[i], 5e-7) << "thruster " << i;
}

// The host's frames and back: position and velocity as given, the attitude and the rates to
// the digits the lines keep, for any attitude and any save time.
TEST(SavedFlight, ReadsBackInTheResumedSimulationsFrame) {
    for (const double t_s : {0.0, 1234.5, 40000.0}) {
        sim::RigidBodyState body;
        body.position_m = sim::earthFixedToInertial({3.0e6, -4.0e6, 4.2e6}, t_s);
        body.velocity_mps = {120.0, -800.0, 15.5};
        body.attitude = Eigen::Quaterniond(0.3, -0.5, 0.7, 0.2).normalized();
        body.angularVelocity_radps = {0.01, -0.2, 0.03};
        const sim::RigidBodyState back = resumedBody(savedFlight(body, t_s));
        // In the resumed frame Earth's meridian stands where it stood at the save.
        EXPECT_LT((back.position_m - sim::inertialToEarthFixed(body.position_m, t_s)).norm(), 1e-6);
        EXPECT_LT((back.velocity_mps - sim::inertialToEarthFixed(body.velocity_mps, t_s)).norm(), 1e-9);
        const Eigen::Quaterniond fixed =
            Eigen::Quaterniond(Eigen::AngleAxisd(-sim::earthAngle(t_s), Eigen::Vector3d::UnitZ())) * body.attitude;
        EXPECT_LT(back.attitude.angularDistance(fixed), 1e-9);
        EXPECT_LT((back.angularVelocity_radps - body.angularVelocity_radps).norm(), 1e-12);
    }
}

}  // namespace
}  // namespace kst::tools
