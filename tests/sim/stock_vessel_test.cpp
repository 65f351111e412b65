// The stock vessel's aerodynamics, drag elements, gear and retro covers against the host's
// figures, and the realistic vessel file.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "case_name.h"
#include "sim/aerodynamics.h"
#include "sim/flight_model.h"
#include "scratch_dir.h"
#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;
using test::kDeg;

constexpr double kDensity = 1.0;
constexpr double kSpeed = 100.0;
constexpr double kQ = 0.5 * kDensity * kSpeed * kSpeed;

// Air velocity in the vessel frame (+z forward) with the host's angle of attack and slip.
Vector3d flowAt(double aoaDeg, double slipDeg) {
    return kSpeed * Vector3d(-std::tan(slipDeg * kDeg), -std::tan(aoaDeg * kDeg), 1.0).normalized();
}

AeroOutput aeroOf(const VesselSpec& spec, const Vector3d& flow, double gear = 0.0, double covers = 0.0,
                  const ControlSurfaceLevels& surfaces = {}) {
    AeroInput in;
    in.airVelocity_mps = flow;
    in.density_kgpm3 = kDensity;
    in.speedOfSound_mps = 1e6;  // no wave drag
    in.mass_kg = 20000.0;
    in.step_s = test::kStep_s;
    in.surfaces = &surfaces;
    in.gearDown = gear;
    in.retroCovers = covers;
    return aerodynamics(spec, in);
}

// Only the wing (or only the fin), at the centre of mass, and nothing else.
VesselSpec bareVessel(bool wing) {
    VesselSpec spec = defaultVessel();
    spec.surfaces.clear();
    spec.rotationDrag.setZero();
    spec.gearDrag.factor_m2 = spec.retroCoverDrag.factor_m2 = 0.0;
    (wing ? spec.fin : spec.wing).area_m2 = 0.0;
    (wing ? spec.wing : spec.fin).position_m.setZero();
    return spec;
}

struct FoilCase {
    double aoaDeg, slipDeg;
    bool wing;
    double cl, cm;  // from the stock tables
};

class AirfoilForces : public ::testing::TestWithParam<FoilCase> {};

// Lift, side force and moment come from the full dynamic pressure: a slip does not shrink
// the wing's lift, nor an angle of attack the fin's side force.
TEST_P(AirfoilForces, UseTheFullDynamicPressure) {
    const FoilCase c = GetParam();
    const VesselSpec spec = bareVessel(c.wing);
    const Vector3d v = flowAt(c.aoaDeg, c.slipDeg);
    const AeroOutput out = aeroOf(spec, v);
    const Vector3d axis = c.wing ? Vector3d(0, v.z(), -v.y()).normalized() : Vector3d(v.z(), 0, -v.x()).normalized();
    const double area = c.wing ? 90.0 : 15.0;
    EXPECT_NEAR(out.force_N.dot(axis), kQ * area * c.cl, 1e-6 * kQ);
    EXPECT_NEAR(out.torque_Nm.x(), kQ * area * 5.0 * c.cm, 1e-6 * kQ);
}

INSTANTIATE_TEST_SUITE_P(Stock, AirfoilForces,
                         ::testing::Values(FoilCase{15.0, 0.0, true, 0.7, -0.006},
                                           FoilCase{15.0, 40.0, true, 0.7, -0.006},
                                           FoilCase{20.0, -60.0, true, 1.0, -0.008},
                                           FoilCase{0.0, 45.0, false, 0.3, 0.0},
                                           FoilCase{30.0, 45.0, false, 0.3, 0.0}),
    [](const auto& info) {
        const FoilCase& c = info.param;
        return kst::testing::caseName(c.wing ? "wing" : "fin", "aoa", c.aoaDeg, "slip", c.slipDeg);
    });

struct DragCase {
    const char* element;
    double gear, covers, brake;  // states
    double factor;               // drag = factor · q
    double pitchMoment;          // per q, + nose up
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.element; }

class DragElements : public ::testing::TestWithParam<DragCase> {};

// Each element's drag, and the moment about the centre of mass from its point, in level flight.
TEST_P(DragElements, ActAtTheirPoints) {
    const DragCase c = GetParam();
    VesselSpec spec = bareVessel(true);
    spec.wing.area_m2 = 0.0;
    spec.gearDrag = defaultVessel().gearDrag;
    spec.retroCoverDrag = defaultVessel().retroCoverDrag;
    spec.speedBrake.factor_m2 = 4.0;  // as a vessel file may declare it
    ControlSurfaceLevels surfaces;
    surfaces.level[kSurfaceSpeedBrake] = c.brake;
    const AeroOutput out = aeroOf(spec, flowAt(0, 0), c.gear, c.covers, surfaces);
    EXPECT_NEAR(-out.force_N.z(), c.factor * kQ, 1e-9 * kQ);
    EXPECT_NEAR(out.torque_Nm.x(), c.pitchMoment * kQ, 1e-9 * kQ);
}

INSTANTIATE_TEST_SUITE_P(Stock, DragElements,
                         ::testing::Values(DragCase{"gear down", 1, 0, 0, 0.8, -0.8},
                                           DragCase{"gear half way", 0.5, 0, 0, 0.4, -0.4},
                                           DragCase{"gear up", 0, 0, 0, 0.0, 0.0},
                                           DragCase{"retro covers open", 0, 1, 0, 0.2, -0.1},
                                           DragCase{"speed brake", 0, 0, 1, 4.0, 0.0},
                                           DragCase{"all", 1, 1, 0.5, 3.0, -0.9}),
    [](const auto& info) {
        return kst::testing::caseName(info.param.element);
    });

TEST(DragElements, GearMomentIsAboutAQuarterOfTheTrimsAuthority) {
    const VesselSpec stock = defaultVessel();
    const AeroOutput clean = aeroOf(stock, flowAt(0, 0), 0.0);
    const double gear = aeroOf(stock, flowAt(0, 0), 1.0).torque_Nm.x() - clean.torque_Nm.x();
    ControlSurfaceLevels trimmed;
    trimmed.level[4] = 1.0;
    const double trim = aeroOf(stock, flowAt(0, 0), 0.0, 0.0, trimmed).torque_Nm.x() - clean.torque_Nm.x();
    EXPECT_NEAR(trim / kQ, 0.3 * 1.7 * 7.2, 0.01);
    EXPECT_NEAR(-gear / trim, 0.22, 0.01);
}

TEST(SpeedBrake, OnlyAVesselThatDeclaresOneHasSurfaceThree) {
    EXPECT_FALSE(hasSpeedBrake(defaultVessel()));
    const kst::testing::ScratchDir dir;
    const auto path = dir / "speed_brake_vessel.json";
    std::ofstream(path) << R"({"speedBrake": {"factor": 4, "pos": [0, 0, -8]}})";
    const VesselSpec braked = loadVessel(path.string());
    ASSERT_TRUE(hasSpeedBrake(braked));
    for (const VesselSpec& spec : {defaultVessel(), braked}) {
        FlyingVessel f(test::inFlight(500e3, 0.0), spec);
        f.vessel->setControlSurfaceLevel(3, 1.0);
        f.run(1.1);
        EXPECT_EQ(f.vessel->controlSurfaceLevel(3), hasSpeedBrake(spec) ? 1.0 : 0.0);
    }
}

// Levers: the gear takes 1/0.15 s, the covers 1/0.3 s, and they start where the start says.
TEST(Levers, GearAndCoversTakeTheirTransitTimes) {
    StartState start = test::inFlight(500e3, 0.0);
    FlyingVessel f(start);
    SimVessel& v = *f.vessel;
    EXPECT_EQ(v.gearPosition(), 1.0);
    EXPECT_EQ(v.retroCoverPosition(), 0.0);
    v.setGearLever(false);
    v.setRetroCoverLever(true);
    f.run(3.3);
    EXPECT_LT(v.retroCoverPosition(), 1.0);
    EXPECT_NEAR(v.gearPosition(), 1.0 - 0.15 * 3.3, 1e-9);
    f.run(0.05);
    EXPECT_EQ(v.retroCoverPosition(), 1.0);
    f.run(3.3);
    EXPECT_GT(v.gearPosition(), 0.0);
    f.run(0.05);
    EXPECT_EQ(v.gearPosition(), 0.0);
    EXPECT_FALSE(v.gearFullyDown());
    v.setGearLever(true);
    f.run(6.6);
    EXPECT_FALSE(v.gearFullyDown());
    f.run(0.1);
    EXPECT_TRUE(v.gearFullyDown());
}

// The host zeroes the retro level until the covers are fully open, so a retro command must
// come again once they are.
TEST(Levers, RetroThrustOnlyWithTheCoversFullyOpen) {
    FlyingVessel f(test::inFlight(500e3, 0.0, 0, 90.0, 0.0));
    SimVessel& v = *f.vessel;
    const double full = v.propellantMass();
    v.setRetroCoverLever(true);
    for (int i = 0; i < 195; ++i) {  // 3.25 s: the covers not yet fully open
        v.setEngineLevel(0, -1.0);
        f.stepOnce();
    }
    EXPECT_EQ(v.thrusterGroupLevel(1), 0.0);
    EXPECT_EQ(v.propellantMass(), full);
    f.run(0.2);
    v.setEngineLevel(0, -1.0);
    f.stepOnce();
    EXPECT_EQ(v.thrusterGroupLevel(1), 1.0);
    EXPECT_LT(v.propellantMass(), full);
}

// The realistic flight model ("Complex flight model" ticked): thrust, sea-level loss and Isp,
// and a load it can lift; built in and as the vessel file, which must stay the same vessel.
class RealisticVessel : public ::testing::TestWithParam<const char*> {
protected:
    VesselSpec spec() const {
        return std::string(GetParam()) == "built-in" ? stockVessel(FlightModel::Complex)
                                                    : loadVessel(KST_SOURCE_DIR "/sim/vessels/realistic.json");
    }
};

TEST_P(RealisticVessel, HasTheHostsFigures) {
    const VesselSpec spec = this->spec();
    auto groupThrust = [&](int group, double pressureRatio) {
        double sum = 0.0;
        for (int i : spec.groups[group]) {
            const ThrusterSpec& t = spec.thrusters[i];
            sum += t.maxThrust_N * (1.0 - t.pressureLoss * pressureRatio);
        }
        return sum;
    };
    EXPECT_DOUBLE_EQ(groupThrust(kGroupMain, 0.0), 3.2e5);
    EXPECT_NEAR(groupThrust(kGroupHover, 0.0), 182.5e3, 100.0);
    EXPECT_NEAR(groupThrust(kGroupHover, 1.0), 146.0e3, 100.0);
    EXPECT_DOUBLE_EQ(spec.thrusters[spec.groups[kGroupHover][0]].maxThrust_N, 1.1e5);
    for (int group : {kGroupMain, kGroupRetro, kGroupHover}) {
        for (int i : spec.groups[group]) {
            const ThrusterSpec& t = spec.thrusters[i];
            EXPECT_DOUBLE_EQ(t.exhaustVelocity_mps * (1.0 - t.pressureLoss), 3.2e4) << group;
        }
    }
    EXPECT_LT(totalMass(spec) * 9.82, groupThrust(kGroupHover, 1.0));
    EXPECT_DOUBLE_EQ(totalMass(spec), 14600.0);
    EXPECT_EQ(spec.thrusters.size(), defaultVessel().thrusters.size());
}

TEST_P(RealisticVessel, LiftsOffOnItsHoverEngines) {
    FlyingVessel f(test::onGround(), spec());
    f.vessel->setThrusterGroupLevel(kGroupHover, 1.0);
    f.run(10.0);
    EXPECT_FALSE(f.vessel->groundContact());
    EXPECT_GT(f.vessel->flight().radialSpeed_mps, 0.5);
}

// What the engage checks read: the weight straight down the vessel's axis on a level pad, the
// hover group's thrust at the air's pressure, the tank that feeds it, and the wheels' touchdown
// points only while the gear is fully down.
TEST(EngageQueries, WeightHoverThrustTankAndGearPoints) {
    struct Case {
        const char* name;
        VesselSpec spec;
        double seaLevelHover_N;
    };
    const Case cases[] = {
        {"easy", defaultVessel(), 232.3e3},
        {"realistic", loadVessel(KST_SOURCE_DIR "/sim/vessels/realistic.json"), 146.0e3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlyingVessel f(test::onGround(), c.spec);
        const SimVessel& v = *f.vessel;
        const host::Vec3 w = v.weight();
        EXPECT_NEAR(w.y, -v.mass() * 9.82, 0.01 * v.mass());
        EXPECT_NEAR(std::hypot(w.x, w.z), 0.0, 1e-3 * v.mass());
        ASSERT_EQ(v.groupThrusterCount(kGroupHover), 3);
        double thrust = 0.0;
        for (int i = 0; i < 3; ++i) {
            thrust += v.groupThrusterMaxThrust(kGroupHover, i);
            EXPECT_DOUBLE_EQ(v.groupThrusterDirection(kGroupHover, i).y, 1.0);
            EXPECT_DOUBLE_EQ(v.groupThrusterPropellant(kGroupHover, i), c.spec.tanks[0].initial_kg);
        }
        EXPECT_NEAR(thrust, c.seaLevelHover_N, 200.0);
        EXPECT_EQ(v.groupThrusterMaxThrust(kGroupHover, 3), 0.0);
        EXPECT_EQ(v.groupThrusterCount(kGroupCount), 0);

        host::Vec3 a, b, cc;
        v.touchdownPoints(a, b, cc);
        EXPECT_DOUBLE_EQ(a.y, -2.57);
        f.vessel->setGearLever(false);
        f.run(1.0);
        v.touchdownPoints(a, b, cc);
        EXPECT_DOUBLE_EQ(a.y, c.spec.touchdownPointsGearUp[0].position_m.y());
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInAndFile, RealisticVessel, ::testing::Values("built-in", "file"));

TEST(EasyVessel, IsTheDefaultVessel) {
    const VesselSpec easy = stockVessel(FlightModel::Easy), stock = defaultVessel();
    ASSERT_EQ(easy.thrusters.size(), stock.thrusters.size());
    for (std::size_t i = 0; i < easy.thrusters.size(); ++i) {
        EXPECT_EQ(easy.thrusters[i].maxThrust_N, stock.thrusters[i].maxThrust_N);
        EXPECT_EQ(easy.thrusters[i].pressureLoss, stock.thrusters[i].pressureLoss);
    }
    EXPECT_EQ(totalMass(easy), totalMass(stock));
}

}  // namespace
}  // namespace kst::sim
