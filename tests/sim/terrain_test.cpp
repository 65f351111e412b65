// The ground under the bases, and a vessel standing, settling and holding altitude on it.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "sim/terrain.h"
#include "sim_fixture.h"

namespace kst::sim {
namespace {

using test::FlyingVessel;
using test::kDeg;

// Builds the ground from the built-in bases and checks it in two ways. The first tests sample
// elevations directly, at points placed by great-circle steps around the bases and along routes
// between them. The fixture tests then put a simulated vessel on the same ground and compare its
// height above the surface with its altitude above the mean radius. Angles stay in radians until a
// start state is made, which takes degrees.
struct Point {
    double longitude, latitude;  // radians
};

// `distance_m` along the surface from `from` on `bearing` (radians, clockwise from north).
Point travel(Point from, double bearing, double distance_m) {
    // The surface distance becomes an angle at the Earth's centre, so the two formulas below give
    // the end of a great-circle arc rather than a flat offset.
    const double d = distance_m / kEarthRadius_m;
    const double lat = std::asin(std::sin(from.latitude) * std::cos(d) +
                                 std::cos(from.latitude) * std::sin(d) * std::cos(bearing));
    const double lng = from.longitude + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(from.latitude),
                                                   std::cos(d) - std::sin(from.latitude) * std::sin(lat));
    return {lng, lat};
}

// Blends the two unit vectors and pushes the result back out to the sphere, so the points follow
// the great circle and crossing ±180° longitude needs no special case. Spacing is only nearly
// even, which is enough for short legs; opposite points would cancel at f = 0.5.
Point interpolate(Point a, Point b, double f) {
    const Vector3d pa = surfacePoint(a.longitude, a.latitude, 1.0), pb = surfacePoint(b.longitude, b.latitude, 1.0);
    const Vector3d p = ((1 - f) * pa + f * pb).normalized();
    return {std::atan2(p.y(), p.x()), std::asin(p.z())};
}

// Returns a reference into the caller's vector, which must outlive it, so don't pass a temporary.
const Base& named(const std::vector<Base>& bases, const std::string& name) {
    for (const Base& b : bases) {
        if (b.name == name) return b;
    }
    throw std::runtime_error("no base " + name);
}

Point reference(const Base& b) { return {b.longitude, b.latitude}; }

// Every pad and the reference point, and a ring within the margin around each, stand at the
// base's own elevation: a higher neighbour's slope must not reach a lower base.
TEST(Terrain, EachBaseStandsFlatAtItsOwnElevation) {
    const std::vector<Base> bases = builtInBases();
    const Terrain terrain(bases);
    for (const Base& b : bases) {
        SCOPED_TRACE(b.name);
        std::vector<Point> points{reference(b)};
        for (const Pad& p : b.pads) points.push_back({p.longitude, p.latitude});
        // Iterates over a copy because the body appends to `points`: growth could invalidate the
        // iterators, and ring points would get rings of their own. A base with two pads gives 3
        // centres and 12 ring points, 15 in all.
        for (const Point& p : std::vector<Point>(points)) {
            for (double bearing : {0.0, 90.0, 180.0, 270.0}) {
                // Stays 500 m inside the margin, so the samples avoid its very edge.
                points.push_back(travel(p, bearing * kDeg, Terrain::kPlateauMargin_m - 500.0));
            }
        }
        for (const Point& p : points) EXPECT_DOUBLE_EQ(terrain.elevation_m(p.longitude, p.latitude), b.elevation_m);
    }
}

// A pad always stands on the ground a vessel lands on: bases whose flat ground would meet at
// different elevations are refused, naming both and the figures; bases far enough apart, or at
// one elevation side by side, each stand at their own elevation.
TEST(Terrain, BasesWhoseFlatGroundWouldMeetAtDifferentElevationsAreRefused) {
    // One pad on the reference point, on the 20th parallel, where a degree of longitude is 104.5 km.
    const auto base = [](const char* name, double longitudeDeg, double elevation_m) {
        return Base{name, longitudeDeg * kDeg, 20 * kDeg, elevation_m, {Pad{longitudeDeg * kDeg, 20 * kDeg}}};
    };
    struct Case {
        const char* name;
        std::vector<Base> bases;
        const char* refusal;  // empty: the world is taken
    };
    const Case cases[] = {
        {"a peak 4.9 km from a base at the mean radius",
         {base("Peak", 10, 9000), base("Foot", 10.047, 0)},
         "the world: bases 'Peak' (9000 m) and 'Foot' (0 m) are 4.9 km apart; bases 9000 m apart in elevation need "
         "320.0 km between their pads"},
        {"two elevations at one spot", {base("Upper", 10, 500), base("Lower", 10, 400)},
         "bases 'Upper' (500 m) and 'Lower' (400 m) are 0.0 km apart"},
        {"flat grounds apart but the slope between too steep", {base("Hill", 10, 500), base("Shore", 10.287, 0)},
         "'Hill' (500 m) and 'Shore' (0 m) are 30.0 km apart; bases 500 m apart in elevation need 36.7 km"},
        {"far enough apart for the slope", {base("Hill", 10, 500), base("Shore", 10.383, 0)}, ""},
        {"one elevation side by side", {base("East", 10, 500), base("West", 10.01, 500)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string refusal;
        try {
            const Terrain terrain(c.bases);
            for (const Base& b : c.bases) EXPECT_EQ(terrain.elevation_m(b.longitude, b.latitude), b.elevation_m) << b.name;
        } catch (const std::runtime_error& e) {
            refusal = e.what();
        }
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
}

// Walks in 100 m steps: no step, no slope steeper than the terrain's steepest, and the ground
// back at the mean radius at the far end.
struct Walk {
    const char* name;
    std::vector<Point> via;
};

TEST(Terrain, GroundIsContinuousGentleAndFallsToTheMeanRadius) {
    const std::vector<Base> bases = builtInBases();
    const Terrain terrain(bases);
    const Point edwards = reference(named(bases, "Edwards")), mojave = reference(named(bases, "Mojave Spaceport"));
    const Point palmdale = reference(named(bases, "Palmdale AF Plant 42"));
    const Point whiteSands = reference(named(bases, "White Sands")), doberai = reference(named(bases, "Doberai"));
    const Walk walks[] = {
        {"Palmdale, Edwards, Mojave and on north-west", {travel(palmdale, 150 * kDeg, 120e3), palmdale, edwards,
                                                          mojave, travel(mojave, 315 * kDeg, 120e3)}},
        {"White Sands eastwards", {whiteSands, travel(whiteSands, 90 * kDeg, 150e3)}},
        {"Doberai westwards across its pads", {travel(doberai, 90 * kDeg, 2e3), travel(doberai, 270 * kDeg, 100e3)}},
    };
    constexpr double kStep_m = 100.0;
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        double previous = terrain.elevation_m(w.via.front().longitude, w.via.front().latitude);
        double steepest = 0.0;
        for (std::size_t leg = 0; leg + 1 < w.via.size(); ++leg) {
            const Vector3d a = surfacePoint(w.via[leg].longitude, w.via[leg].latitude, 1.0);
            const Vector3d b = surfacePoint(w.via[leg + 1].longitude, w.via[leg + 1].latitude, 1.0);
            // Rounding up keeps a step from exceeding about 100 m; a leg of 150 km takes about
            // 1500.
            const int steps = static_cast<int>(std::ceil(std::acos(a.dot(b)) * kEarthRadius_m / kStep_m));
            // Starts at 1 because `previous` already holds the height at the leg's start, which
            // also carries the comparison across the joins between legs.
            for (int i = 1; i <= steps; ++i) {
                const Point p = interpolate(w.via[leg], w.via[leg + 1], static_cast<double>(i) / steps);
                const double h = terrain.elevation_m(p.longitude, p.latitude);
                // A jump shows up here as a steep slope: 10 m between neighbouring samples counts
                // as 0.1. One figure therefore covers both continuity and gentleness.
                steepest = std::max(steepest, std::fabs(h - previous) / kStep_m);
                previous = h;
            }
        }
        EXPECT_LE(steepest, Terrain::kMaxSlope * 1.01);
        // Without this, ground that is level everywhere would pass the slope limit.
        EXPECT_GT(steepest, 0.0);
        EXPECT_EQ(previous, 0.0);
    }
}

TEST(Terrain, FarFromEveryBaseAndInAFlatWorldTheGroundIsAtTheMeanRadius) {
    std::vector<Base> bases = builtInBases();
    const Terrain terrain(bases);
    const Point far[] = {{0.0, 0.0}, {-40 * kDeg, 30 * kDeg}, {-112 * kDeg, 34 * kDeg}, {120 * kDeg, -60 * kDeg}};
    for (const Point& p : far) EXPECT_EQ(terrain.elevation_m(p.longitude, p.latitude), 0.0);

    // Levels every base before the second terrain is built from them.
    for (Base& b : bases) b.elevation_m = 0.0;
    const Terrain flat(bases);
    EXPECT_TRUE(flat.flat());
    const Base& edwards = named(bases, "Edwards");
    EXPECT_EQ(flat.elevation_m(edwards.longitude, edwards.latitude), 0.0);
}

// The quick look that spares the trigonometry never passes over ground that rises: on a grid
// over the globe, and on lines out from every base through the edges of its reach.
TEST(Terrain, WhatLiesBeyondEveryPlateauIsAtTheMeanRadius) {
    const std::vector<Base> bases = builtInBases();
    const Terrain terrain(bases);
    int beyond = 0, within = 0;
    const auto check = [&](Point p, double height_m) {
        const Vector3d fixed = surfacePoint(p.longitude, p.latitude, kEarthRadius_m + height_m);
        if (!terrain.beyondEveryPlateau(fixed, fixed.norm())) {
            ++within;
            return;
        }
        ++beyond;
        EXPECT_EQ(terrain.elevation_m(p.longitude, p.latitude), 0.0) << p.longitude / kDeg << ", " << p.latitude / kDeg;
    };
    for (double lat = -89.5; lat < 90; lat += 1.0) {
        for (double lng = -179.5; lng < 180; lng += 1.0) check({lng * kDeg, lat * kDeg}, 1000.0);
    }
    for (const Base& b : bases) {
        for (double bearing = 0; bearing < 360; bearing += 45) {
            for (double d_m = 0; d_m < 400e3; d_m += 500) check(travel({b.longitude, b.latitude}, bearing * kDeg, d_m), 50.0);
        }
    }
    EXPECT_GT(beyond, 1000);
    EXPECT_GT(within, 1000);
}

// --- a vessel on the terrain -----------------------------------------------------------------

class OnTerrain : public ::testing::Test {
protected:
    // Members initialise in declaration order: the terrain is built from `bases_` and `edwards_`
    // refers into it, so `bases_` must stay first.
    const std::vector<Base> bases_ = builtInBases();
    const Terrain terrain_{bases_};
    const Base& edwards_ = named(bases_, "Edwards");
    // Hands out a pointer to the fixture's terrain, so a vessel using this world must not outlive
    // the fixture.
    VesselWorld world() const { return {&terrain_, HostGeneration::Host2024}; }
};

TEST_F(OnTerrain, AVesselOnAnInlandPadStandsOnItsGearAtThePlateausHeight) {
    const Pad& pad = edwards_.pads[0];
    FlyingVessel f(test::onGround(pad.longitude / kDeg, pad.latitude / kDeg), defaultVessel(), world());
    f.run(30);
    EXPECT_TRUE(f.vessel->landed() && f.vessel->groundContact());
    EXPECT_NEAR(f.vessel->heightAboveGround(), 2.57, 1e-6);
    // The plateau's 700 m plus the 2.57 m standing height.
    EXPECT_NEAR(f.vessel->flight().altitude_m, 702.57, 1e-6);
    EXPECT_EQ(f.vessel->terrainElevation_m(), 700.0);
}

TEST_F(OnTerrain, ADroppedVesselSettlesOnThePlateauNotTheMeanRadius) {
    // `inFlight` takes latitude before longitude, the reverse of `onGround`.
    StartState start = test::inFlight(4.0, 0.0, 0, edwards_.latitude / kDeg, edwards_.longitude / kDeg);
    FlyingVessel f(start, defaultVessel(), world());
    f.run(20);
    EXPECT_TRUE(f.vessel->landed());
    // The looser tolerance still includes the 2.57 m standing height of the test above.
    EXPECT_NEAR(f.vessel->heightAboveGround(), 2.5, 0.1);
    EXPECT_NEAR(f.vessel->flight().altitude_m, 702.5, 0.1);
}

// The host's hold-altitude mode keeps the altitude above the mean radius it found when it was
// switched on, whatever the ground below does; with the target set above the ground after
// the activation it keeps the height over the terrain instead. Activating after setting the
// target captures the mean-radius altitude again.
struct HoldCase {
    const char* name;
    double startFromEdwards_m;  // along the bearing 135 degrees
    double headingDeg;          // 135: off the plateau's edge; 315: up onto it
    enum Order { ActivateOnly, ActivateThenAboveGround, AboveGroundThenActivate } order;
    bool keepsHeightAboveGround;
};

class HoldAltitudeOnTerrain : public OnTerrain, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldAltitudeOnTerrain, KeepsTheAltitudeOfItsTarget) {
    const HoldCase& c = GetParam();
    const Point start = travel(reference(edwards_), 135 * kDeg, c.startFromEdwards_m);
    FlyingVessel f(test::inFlight(300, 150.0, c.headingDeg, start.latitude / kDeg, start.longitude / kDeg),
                   defaultVessel(), world());
    SimVessel& v = *f.vessel;
    const double ground0 = v.terrainElevation_m();
    const double altitude0 = v.flight().altitude_m;
    v.setThrusterGroupLevel(2, 0.6);
    v.activateNavmode(2);
    if (c.order == HoldCase::AboveGroundThenActivate) v.setHoverHoldAltitude(300.0, true);
    v.activateNavmode(7);
    if (c.order == HoldCase::ActivateThenAboveGround) v.setHoverHoldAltitude(300.0, true);
    f.run(120);
    EXPECT_GT(std::fabs(v.terrainElevation_m() - ground0), 200.0);  // the ground did move
    if (c.keepsHeightAboveGround) {
        // The law trails the ground by the climb rate it needs over its gain of 0.1 /s.
        const double lagBound_m = Terrain::kMaxSlope * 150.0 / 0.1;
        EXPECT_NEAR(v.heightAboveGround(), 300.0, lagBound_m);
    } else {
        EXPECT_NEAR(v.flight().altitude_m, altitude0, 20.0);
    }
    EXPECT_TRUE(v.navmodeActive(7));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HoldAltitudeOnTerrain,
    ::testing::Values(HoldCase{"MeanRadiusOverFallingGround", 20e3, 135, HoldCase::ActivateOnly, false},
                      HoldCase{"GroundOverFallingGround", 20e3, 135, HoldCase::ActivateThenAboveGround, true},
                      HoldCase{"GroundOverRisingGround", 38e3, 315, HoldCase::ActivateThenAboveGround, true},
                      HoldCase{"ActivationDropsTheGroundTarget", 20e3, 135, HoldCase::AboveGroundThenActivate,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kst::sim
