// Engine, thruster and control-surface levels as the host keeps them, and the senses of the
// attitude controls.
#include <cmath>

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;
constexpr int kMain = 0, kRetro = 1, kHover = 2;

// High above the air, so only the controls act; the retro covers open.
FlyingVessel vacuumVessel(HostGeneration host = HostGeneration::Host2024) {
    StartState start = test::inFlight(500e3, 0.0, 0, 90.0, 0.0);
    start.retroCoverPosition = 1.0;
    start.retroCoverLeverOpen = true;
    return FlyingVessel(start, defaultVessel(), {nullptr, host});
}

TEST(Levels, MainEngineAxisIsSignedOnlyForItsSetter) {
    FlyingVessel f = vacuumVessel();
    SimVessel& v = *f.vessel;
    v.setEngineLevel(kMain, 1.7);  // stored as given, acts as full
    f.stepOnce();
    EXPECT_EQ(v.engineLevel(kMain), 1.0);
    v.setEngineLevel(kMain, -0.5);  // retro
    f.stepOnce();
    EXPECT_EQ(v.engineLevel(kMain), 0.0);
    EXPECT_EQ(v.thrusterGroupLevel(kRetro), 0.5);
    v.incEngineLevel(kMain, -0.3);  // stops at 0, retro untouched
    v.incEngineLevel(kMain, 0.25);
    f.stepOnce();
    EXPECT_EQ(v.engineLevel(kMain), 0.25);
    EXPECT_EQ(v.thrusterGroupLevel(kRetro), 0.5);
    for (int i = 0; i < 10; ++i) v.incEngineLevel(kMain, 0.3);
    f.stepOnce();
    EXPECT_EQ(v.engineLevel(kMain), 1.0);
    v.setEngineLevel(kMain, 0.0);  // only this clears the retro
    f.stepOnce();
    EXPECT_EQ(v.thrusterGroupLevel(kRetro), 0.0);
}

// Steps sent at full or at zero for 150 s: a 2024 host drops them; the 2016 host stores them,
// reads full or zero all the same, and must be stepped back as far before the reading moves.
struct WindUpCase {
    const char* name;
    HostGeneration host;
    int group;
    double start, step;  // the level set first; the step sent each frame at it
    double afterUndoing, afterUndoingAll;  // readings 250 frames and 150 s + 250 frames into the undoing
};

TEST(Levels, IncrementsAtTheLimitsPileUpOnlyOnThe2016Host) {
    const WindUpCase cases[] = {
        {"main at full, 2024", HostGeneration::Host2024, kMain, 1.0, 0.002, 0.5, 0.0},
        {"main at full, 2016", HostGeneration::Host2016, kMain, 1.0, 0.002, 1.0, 0.5},
        {"hover at zero, 2024", HostGeneration::Host2024, kHover, 0.0, -0.0005, 0.125, 1.0},
        {"hover at zero, 2016", HostGeneration::Host2016, kHover, 0.0, -0.0005, 0.0, 0.125},
    };
    constexpr int kWindUpFrames = 9000, kUndoFrames = 250;
    for (const WindUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlyingVessel f = vacuumVessel(c.host);
        SimVessel& v = *f.vessel;
        const bool main = c.group == kMain;
        const auto level = [&] { return main ? v.engineLevel(kMain) : v.thrusterGroupLevel(c.group); };
        const auto steps = [&](int frames, double d) {
            for (int i = 0; i < frames; ++i) {
                if (main) v.incEngineLevel(kMain, d);
                if (!main) v.incThrusterGroupLevel(c.group, d);
                f.stepOnce();
            }
        };
        if (main) v.setEngineLevel(kMain, c.start);
        if (!main) v.setThrusterGroupLevel(c.group, c.start);
        steps(kWindUpFrames, c.step);
        EXPECT_EQ(level(), c.start);  // the reading stays within 0..1
        steps(kUndoFrames, -c.step);
        EXPECT_NEAR(level(), c.afterUndoing, 1e-9);
        steps(kWindUpFrames, -c.step);
        EXPECT_NEAR(level(), c.afterUndoingAll, 1e-9);
    }
}

TEST(Levels, RetroPushesBackwardsAndMainForwards) {
    for (double level : {1.0, -1.0}) {
        FlyingVessel f = vacuumVessel();
        f.vessel->setEngineLevel(kMain, level);
        f.run(1.0);
        const Vector3d nose = f.vessel->body().attitude * Vector3d(0, 0, -1);
        EXPECT_EQ(f.vessel->body().velocity_mps.dot(nose) > 0, level > 0) << level;
    }
}

TEST(Levels, HoverGroupIsClampedWhenSetAndStepsExactlyToFull) {
    FlyingVessel f = vacuumVessel();
    SimVessel& v = *f.vessel;
    v.setThrusterGroupLevel(kHover, 1.7);
    EXPECT_EQ(v.thrusterGroupLevel(kHover), 1.0);
    v.setThrusterGroupLevel(kHover, -2.0);
    EXPECT_EQ(v.thrusterGroupLevel(kHover), 0.0);
    for (int i = 0; i < 150; ++i) v.incThrusterGroupLevel(kHover, 0.01);
    EXPECT_EQ(v.thrusterGroupLevel(kHover), 1.0);
}

TEST(Levels, ControlSurfacesMoveAtOneUnitPerSecondAndArriveExactly) {
    FlyingVessel f = vacuumVessel();
    SimVessel& v = *f.vessel;
    v.setControlSurfaceLevel(4, 0.3);
    EXPECT_EQ(v.controlSurfaceLevel(4), 0.0);  // not in the same frame
    f.stepOnce();
    EXPECT_NEAR(v.controlSurfaceLevel(4), 1.0 / 60.0, 1e-12);
    f.run(0.5);
    EXPECT_EQ(v.controlSurfaceLevel(4), 0.3);
    v.setControlSurfaceLevel(4, 0.0);
    f.run(0.25);
    EXPECT_GT(v.controlSurfaceLevel(4), 0.0);
    f.run(0.1);
    EXPECT_EQ(v.controlSurfaceLevel(4), 0.0);
    v.setControlSurfaceLevel(3, 5.0);  // the stock vessel has no surface 3
    f.run(1.1);
    EXPECT_EQ(v.controlSurfaceLevel(3), 0.0);
}

// +ω_x nose up, +ω_y nose left (heading falls), +ω_z roll right (bank falls).
TEST(Levels, AttitudeThrustersTurnTheVesselTheHostsWay) {
    struct Case {
        int axis;
        int rateIndex;
        double headingChange, pitchChange, bankChange;  // signs expected
    };
    for (const Case c : {Case{0, 0, 0, 1, 0}, Case{1, 1, -1, 0, 0}, Case{2, 2, 0, 0, -1}}) {
        SCOPED_TRACE(c.axis);
        StartState start = test::inFlight(500e3, 0.0, 90.0, 0.0, 0.0);
        FlyingVessel f(start);
        const FlightState before = f.vessel->flight();
        f.vessel->setAttitudeRotLevel(c.axis, 1.0);
        f.run(1.0);
        const FlightState& after = f.vessel->flight();
        const double rates[3] = {after.angularVelocity_radps.x(), after.angularVelocity_radps.y(),
                                 after.angularVelocity_radps.z()};
        EXPECT_GT(rates[c.rateIndex], 0.01);
        auto sign = [](double d) { return std::fabs(d) < 1e-4 ? 0 : (d > 0 ? 1 : -1); };
        EXPECT_EQ(sign(after.heading - before.heading), c.headingChange);
        EXPECT_EQ(sign(after.pitch - before.pitch), c.pitchChange);
        EXPECT_EQ(sign(after.bank - before.bank), c.bankChange);
    }
}

// The stock vessel's yaw and sideways thrusters are the same four: the later setter wins.
TEST(Levels, SharedAttitudeThrustersFollowTheLaterSetter) {
    FlyingVessel f = vacuumVessel();
    f.vessel->setAttitudeRotLevel(1, 1.0);
    f.vessel->setAttitudeLinLevel(0, 0.0);
    f.run(1.0);
    EXPECT_NEAR(f.vessel->angularVelocity().y, 0.0, 1e-12);
}

}  // namespace
}  // namespace kst::sim
