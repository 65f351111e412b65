/*
 * Checks the navigation arithmetic from the bearing up to the steering laws that use it. The
 * bearing is compared with an independent geodesic library and with a plain recomputation.
 * Snapshots are then taken from a scripted host, and the derived figures are worked from
 * hand-filled snapshots. The law tests feed such snapshots to the shared laws and read back the
 * levels recorded by the host. Those records pile up until cleared, so a test either clears them
 * per case or compares the whole list in order.
 */
#include <GeographicLib/Geodesic.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "guidance/nav.h"
#include "plugin_fixture.h"

namespace kst::test {
namespace {

// The tables here are in degrees, while bearingToPad takes radians.
constexpr double kRadPerDeg = M_PI / 180.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

double bearingDeg(double vesselLngDeg, double vesselLatDeg, double padLngDeg, double padLatDeg) {
    return bearingToPad(vesselLngDeg * kRadPerDeg, vesselLatDeg * kRadPerDeg, padLngDeg * kRadPerDeg,
                        padLatDeg * kRadPerDeg);
}

// Initial great-circle course on a sphere, clockwise from north, 0..360.
double sphereAzimuthDeg(double lng1, double lat1, double lng2, double lat2) {
    // Zero flattening makes the geodesic a great circle, and the radius has no effect on the
    // azimuth. Inverse takes latitude before longitude, the other way round from this function.
    static const GeographicLib::Geodesic sphere(6371010.0, 0.0);
    double s12, azi1, azi2;
    sphere.Inverse(lat1, lng1, lat2, lng2, s12, azi1, azi2);
    // The library gives azimuths from -180 to 180, so due west comes as -90 and leaves here as
    // 270.
    return azi1 < 0 ? azi1 + 360.0 : azi1;
}

// Takes the short way round, so 359.9 and 0.1 are 0.2 apart, not 359.8. Without it, a bearing of
// 360 against an azimuth of 0 would count as a full turn of error.
double angleBetweenDeg(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Bearing, AgreesWithTheGreatCircleAzimuthOverASpreadOfPositions) {
    // The fixed seed gives the same positions on each run, so a failure can be repeated.
    std::mt19937 random(20260101);
    std::uniform_real_distribution<double> lng(-180.0, 180.0), lat(-80.0, 80.0), near(-2.0, 2.0);
    for (int i = 0; i < 2000; ++i) {
        const double lng1 = lng(random), lat1 = lat(random);
        // Half far (across the globe), half near (a base a few hundred km away).
        const double lng2 = i % 2 ? lng(random) : lng1 + near(random);
        const double lat2 = i % 2 ? lat(random) : std::clamp(lat1 + near(random), -80.0, 80.0);
        // Close to the antipode nearly every direction is a shortest way, so a tiny rounding
        // difference swings the azimuth and the 1e-8 degree limit would mean nothing.
        if (std::fabs(lng2 - lng1) > 179.0 && std::fabs(lat1 + lat2) < 1.0) continue;  // near antipodes
        const double bearing = bearingDeg(lng1, lat1, lng2, lat2);
        ASSERT_GE(bearing, 0.0);
        // 360 itself is allowed: a course a hair west of north is 360 less a tiny angle, which can
        // round to 360.
        ASSERT_LE(bearing, 360.0);
        ASSERT_LT(angleBetweenDeg(bearing, sphereAzimuthDeg(lng1, lat1, lng2, lat2)), 1e-8)
            << "from " << lng1 << "," << lat1 << " to " << lng2 << "," << lat2;
    }
}

// The bearing keeps the last sines and cosines of its arguments: a sequence that changes one
// argument at a time (and a zero's sign, which atan2 tells apart) must give, bit for bit, the
// figures of working every sine and cosine out afresh.
TEST(Bearing, RepeatedArgumentsGiveTheFreshFiguresBitForBit) {
    // The angle is vessel minus pad, so a pad to the east gives a negative a. From (0, 0) to
    // longitude 1 degree a is -90 and becomes 90; to longitude -1 degree it is 90 and becomes 270.
    // Zero passes through both branches with its sign kept. The grouping of the products matters,
    // since another order could round differently and break the exact comparison.
    const auto fresh = [](double vLng, double vLat, double pLng, double pLat) {
        const double d = vLng - pLng;
        const double y = std::cos(pLat) * std::sin(d);
        const double x = std::cos(vLat) * std::sin(pLat) - std::cos(d) * (std::sin(vLat) * std::cos(pLat));
        double a = std::atan2(y, x) * kDegPerRad;
        if (a > 0) a = 360 - a;
        if (a < 0) a = -a;
        return a;
    };
    // The order of the rows is part of the test. The second repeats the first, the next three each
    // change one argument, and the sixth goes back to the first row's values. The zeros that
    // follow compare equal whatever their sign, so a plain equality check on remembered arguments
    // would return the wrong sine.
    const struct { double vLng, vLat, pLng, pLat; } calls[] = {
        {0.3, 0.4, 0.2, -0.1}, {0.3, 0.4, 0.2, -0.1}, {0.31, 0.4, 0.2, -0.1}, {0.31, 0.41, 0.2, -0.1},
        {0.31, 0.41, 0.2, 0.5},  {0.3, 0.4, 0.2, -0.1}, {0.0, 0.0, -0.0, 0.0},  {0.0, 0.0, -0.0, -0.0},
        {-0.0, -0.0, 0.0, 0.0},  {0.0, -0.0, 0.0, -0.0},  {0.3, 1.1, 0.2, -1.3},  {2.9, 1.4, -3.0, 0.9},
    };
    for (const auto& c : calls) {
        const double got = bearingToPad(c.vLng, c.vLat, c.pLng, c.pLat);
        const double want = fresh(c.vLng, c.vLat, c.pLng, c.pLat);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(got), std::signbit(want));
        EXPECT_EQ(got, want) << c.vLng << "," << c.vLat << " to " << c.pLng << "," << c.pLat;
        // The latitudes' cosines it keeps are std::cos's, and any other latitude gets its own.
        for (double latitude : {c.vLat, c.pLat, c.vLat + 0.125, 1.2}) {
            // Comparing the bits rather than the values leaves no tolerance at all for the cosine.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(latitudeCosine(latitude)),
                      std::bit_cast<std::uint64_t>(std::cos(latitude)))
                << latitude;
        }
    }
}

TEST(Bearing, CardinalDirectionsAndTheFoldAroundNorth) {
    // EXPECT_NEAR does not wrap, so the row just west of north must expect 360 and the one just
    // east 0.
    const struct { const char* name; double vLng, vLat, pLng, pLat, expected; } cases[] = {
        {"north on the meridian", 10, 40, 10, 41, 0},
        {"south on the meridian", 10, 40, 10, 39, 180},
        {"on the pad", 10, 40, 10, 40, 0},
        {"east on the equator", 0, 0, 1, 0, 90},
        {"west on the equator", 0, 0, -1, 0, 270},
        {"north-east", 0, 0, 1e-3, 1e-3, 45},
        {"north-west, from 360 - a", 0, 0, -1e-3, 1e-3, 315},
        {"south-west", 0, 0, -1e-3, -1e-3, 225},
        {"a hair west of north", 0, 0, -1e-12, 1, 360},
        {"a hair east of north", 0, 0, 1e-12, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(bearingDeg(c.vLng, c.vLat, c.pLng, c.pLat), c.expected, 1e-8) << c.name;
    }
    // With equal longitudes the sine of the difference is exactly 0, so atan2 gets a zero and a
    // positive number and no rounding creeps in. On the pad itself both of its arguments are 0,
    // which also gives 0.
    EXPECT_EQ(bearingDeg(10, 40, 10, 41), 0.0) << "due north is exactly 0";
    EXPECT_EQ(bearingDeg(-80.6, 28.5, -80.6, 28.5), 0.0);
}

// --- the snapshot

class SnapshotTest : public PluginTest {
protected:
    // The snapshot a display of `vessel` takes while V1 has the focus.
    NavSnapshot snapshot(const std::string& vessel = "V1") {
        // The focus is moved only to get hold of the vessel's pointer. It must be back on V1
        // before the snapshot is taken, or the figures read from the focus object would come from
        // the displayed vessel.
        host.setFocus(vessel);
        host::Vessel* displayVessel = host.focusVessel();
        host.setFocus("V1");
        return takeNavSnapshot(*displayVessel, autopilot.baseticker, autopilot.padticker);
    }
};

TEST_F(SnapshotTest, VesselFiguresComeFromTheVesselHeadingAndPositionFromTheFocus) {
    host.bases = {{"Far", {{0.2, -0.1, 0, std::nullopt}}}};
    replay::ScriptVessel& focus = host.vessel("V1");
    focus.heading = 1.5;
    focus.equPos = {0.3, 0.4, 6.4e6};
    focus.altitude = 111.0;
    replay::ScriptVessel& other = host.vessel("V2");
    other.altitude = 2500.0;
    // The sides 3, 4 and 12 km give a distance of exactly 13 km, so the check below can be exact.
    other.relPos = {3000.0, 4000.0, 12000.0};
    // Ground speed comes from the two horizontal parts, -3 and 4, which make 5; the vertical -7 is
    // left to the vertical speed.
    other.horizonAirspeed = {-3.0, -7.0, 4.0};
    other.pitch = 0.1;
    other.angularVel = {0.01, 0.02, 0.03};
    other.heading = 2.0;

    const NavSnapshot nav = snapshot("V2");
    EXPECT_TRUE(nav.baseFound);
    EXPECT_TRUE(nav.padFound);
    EXPECT_EQ(nav.distToBase, 13000.0);
    EXPECT_EQ(nav.groundSpeed, 5.0);
    EXPECT_EQ(nav.vsi, -7.0);
    EXPECT_EQ(nav.sidewaysSpeed, -3.0);
    EXPECT_EQ(nav.forwardSpeed, 4.0);
    EXPECT_EQ(nav.altitude, 2500.0);
    EXPECT_EQ(nav.pitch, 0.1 * kDegPerRad);
    EXPECT_EQ(nav.ang_vel.y, 0.02);
    EXPECT_EQ(nav.heading, 1.5 * kDegPerRad) << "heading of the focus object";
    EXPECT_EQ(nav.vesselLng, 0.3);
    EXPECT_EQ(nav.vesselLat, 0.4);
    EXPECT_EQ(nav.padLng, 0.2);
    EXPECT_EQ(nav.padLat, -0.1);
    EXPECT_EQ(nav.bearing, bearingToPad(0.3, 0.4, 0.2, -0.1));
}

TEST_F(SnapshotTest, MissingBaseOrPadIsNeverAskedForAndLeavesNothingAligned) {
    host.bases = {{"Empty", {}}};
    NavSnapshot nav = snapshot();
    EXPECT_TRUE(nav.baseFound);
    EXPECT_FALSE(nav.padFound);
    // A comparison such as "less than the limit" is false for NaN, which is how a missing pad
    // keeps an alignment check from passing.
    EXPECT_TRUE(std::isnan(speedcheck(nav))) << "no pad: no alignment can pass";

    // The host has one base, so index 1 points past the end of the list.
    autopilot.baseticker = 1;
    nav = snapshot();
    EXPECT_FALSE(nav.baseFound);
    EXPECT_EQ(nav.distToBase, kInf) << "no base counts as far away";
    // Only NaN differs from itself, so this fails for NaN and passes for infinity.
    EXPECT_EQ(ETA(nav), ETA(nav));  // a figure, even if not a finite one

    host.bases.clear();
    autopilot.baseticker = 0;
    nav = snapshot();
    EXPECT_FALSE(nav.baseFound);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(host.misuse.empty()) << host.misuse.front();

    // The shared laws built on it hand the host no undefined level.
    bearingTurn(*host.focusVessel(), nav, 1.0);
    bearingTurn(*host.focusVessel(), nav, std::nullopt);
    headingErrorYaw(*host.focusVessel(), nav);
    for (const replay::Call& call : host.calls()) {
        // Calls with fewer than two arguments carry no level at index 1, and numberArg would throw
        // on them.
        if (call.args.size() > 1) {
            EXPECT_FALSE(std::isnan(numberArg(call, 1))) << call.call;
        }
    }
}

// --- derived figures

NavSnapshot moving(double altitude, double vsi, double groundSpeed, double distance) {
    NavSnapshot nav;
    nav.altitude = altitude;
    nav.vsi = vsi;
    nav.groundSpeed = groundSpeed;
    nav.distToBase = distance;
    return nav;
}

// An infinite cutoff time is not below 5, so a vessel at rest does not look due for cutoff. NaN
// appears where the glide works out as 0/0, with no altitude and no sink, or as infinity times 0,
// with no sink and no ground speed.
TEST(Figures, DivisionsByZeroFlowOnAsInfinities) {
    const NavSnapshot still = moving(1000.0, 0.0, 0.0, 50000.0);
    EXPECT_EQ(ETA(still), kInf);
    EXPECT_EQ(cutoffTime(still), kInf);
    EXPECT_FALSE(cutoffTime(still) < 5);
    EXPECT_EQ(Glidedistance(moving(1000.0, 0.0, 100.0, 1.0)), kInf);
    EXPECT_TRUE(std::isnan(Glidedistance(moving(0.0, 0.0, 100.0, 1.0))));
    EXPECT_TRUE(std::isnan(Glidedistance(moving(1000.0, 0.0, 0.0, 1.0))));
}

TEST(Figures, GlideAndTimingFollowTheirOrderOfOperations) {
    EXPECT_EQ(Glidedistance(moving(3000.0, 10.0, 200.0, 1.0)),
              Glidedistance(moving(3000.0, -10.0, 200.0, 1.0)));
    // 3000 m at 10 m/s lasts 300 s, and 200 m/s over that time covers 60000 m, given in km.
    // Climbing and sinking at the same rate give the same figure.
    EXPECT_DOUBLE_EQ(Glidedistance(moving(3000.0, -10.0, 200.0, 1.0)), 60.0);
    const NavSnapshot cruise = moving(10000.0, 0.0, 2000.0, 600000.0);
    EXPECT_DOUBLE_EQ(cutoffTime(cruise), 3.0);  // 5 minutes less two at 2000 m/s
    // The slope term is 10000 / 600000 + 0.08, about 0.0967; times 50 it is 4.83, which leaves
    // about 2.67.
    EXPECT_DOUBLE_EQ(chaseGS(cruise), 7.5 - (10000.0 / 600000.0 + 0.08) * 50);
    EXPECT_DOUBLE_EQ(distKm(cruise), 600.0);
    NavSnapshot orbit;
    orbit.apoapsisDist = 6471000.0;
    EXPECT_DOUBLE_EQ(apoapsisALT(orbit), 100.0);
}

TEST(Figures, SpeedcheckTakesTheLargerOffsetInMicroRadians) {
    NavSnapshot nav;
    nav.vesselLng = 0.5;
    // The pad lies 20 microradians west and 10 north, so the larger offset is the negative one and
    // its size, not its sign, must decide.
    nav.padLng = 0.5 - 0.00002;
    nav.vesselLat = 0.1;
    nav.padLat = 0.1 + 0.00001;
    EXPECT_NEAR(speedcheck(nav), 20.0, 1e-6);
    EXPECT_LT(longitudeOffset(nav), 0.0);
    EXPECT_GT(latitudeOffset(nav), 0.0);
    // After the swap the 20 microradians are in latitude, so a check that looked at longitude
    // alone would now give 10.
    std::swap(nav.padLng, nav.padLat);
    std::swap(nav.vesselLng, nav.vesselLat);
    EXPECT_NEAR(speedcheck(nav), 20.0, 1e-6);
}

// Across the date line the offset is the short way round, in (-pi, pi].
TEST(Figures, LongitudeOffsetAcrossTheDateLine) {
    const double deg = kPi / 180;
    // In the first row pad minus vessel is 359.99 degrees, and taking off a full turn leaves
    // -0.01. In the last row it is -180, which is turned into +180 because the range leaves out
    // -180.
    const struct { double vessel_deg, pad_deg, offset_deg; } cases[] = {
        {-179.995, 179.995, -0.01},  // the pad just west, across the line
        {179.995, -179.995, 0.01},   // the pad just east, across the line
        {179.0, 178.0, -1.0},        // not across it: as before
        {-10.0, 170.0, 180.0},       // half a turn either way: +180
        {10.0, -170.0, 180.0},
    };
    for (const auto& c : cases) {
        NavSnapshot nav;
        nav.vesselLng = c.vessel_deg * deg;
        nav.padLng = c.pad_deg * deg;
        nav.vesselLat = nav.padLat = 0.3;
        EXPECT_NEAR(longitudeOffset(nav), c.offset_deg * deg, 1e-12) << c.vessel_deg << " to " << c.pad_deg;
        // The latitudes are equal, so the longitude offset alone sets the result: 0.01 degrees is
        // about 174.5 microradians.
        EXPECT_NEAR(speedcheck(nav), std::fabs(c.offset_deg * deg) * 1e6, 1e-3);
    }
}

TEST(Figures, UnitConversions) {
    // An exact comparison holds only while the factors are applied in this order. 100 m/s is 360
    // km/h, or about 194.38 knots.
    EXPECT_EQ(toKnots(100.0), 100.0 / 1000 * 60 * 60 * 0.539956803);
    EXPECT_NEAR(toKnots(100.0), 194.38, 0.005);
    EXPECT_EQ(toFeet(1000.0), 3280.8399);
    EXPECT_EQ(toFeetPerMinute(-5.0), -5.0 * 3.2808399 * 60);
}

TEST_F(PluginTest, VesselFiguresUseTheirOwnQueries) {
    replay::ScriptVessel& v = host.vessel();
    v.airspeed = 100.0;
    v.propellant = 50.0;
    v.maxFuel = 5000.0;
    v.flowrate = 0.0;
    v.slip = 0.01;
    host::Vessel& vessel = *host.focusVessel();
    EXPECT_EQ(knots(vessel), toKnots(100.0));
    EXPECT_EQ(fuelFraction(vessel), 0.01);
    // There is fuel left but no flow, so the division by zero gives infinity.
    EXPECT_EQ(timeToEmpty(vessel), kInf);
    EXPECT_EQ(YawSlipAngle(vessel), 0.01 * kDegPerRad);
}

// --- shared laws

class LawTest : public PluginTest {
protected:
    host::Vessel& vessel() { return *host.focusVessel(); }
    // Gathers the levels of each rotation command since the last clearCalls, and fails if one was
    // on another axis than yaw.
    std::vector<double> yawLevels() {
        std::vector<double> found;
        for (const auto& [axis, level] : levels("SetAttitudeRotLevel")) {
            EXPECT_EQ(axis, kYawAxis);
            found.push_back(level);
        }
        return found;
    }
};

TEST_F(LawTest, BearingTurnSteersByTheSignOfTheErrorWithARateLimit) {
    // With the heading above the bearing the yaw is half the heading: 30 to 20 gives 15. Otherwise
    // it is half the heading less 180: 10 to 20 gives -175, and equality without a band falls here
    // too, giving -170. A turn rate already at 0.2 in the matching direction gives a small
    // opposite level of 0.1 instead. The band is tested before the rate and includes its edges, so
    // 21 to 20 within 1 commands nothing, and neither does 20.5 at a rate of 5.
    const struct { double h, b, r; std::optional<double> band; std::optional<double> yaw; } cases[] = {
        {10, 20, 0, std::nullopt, -175},  {30, 20, 0.2, std::nullopt, -0.1},
        {30, 20, 0, std::nullopt, 15},    {10, 20, -0.2, std::nullopt, 0.1},
        {20, 20, 0, std::nullopt, -170},  {350, 10, 0, std::nullopt, 175},
        {21.5, 20, 0, 1.0, 10.75},        {18, 20, 0, 1.0, -171},
        {18, 20, -0.5, 1.0, 0.1},         {21, 20, 0, 1.0, std::nullopt},
        {19, 20, 0, 1.0, std::nullopt},   {20.5, 20, 5, 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        host.clearCalls();
        NavSnapshot nav;
        nav.heading = c.h;
        nav.bearing = c.b;
        nav.ang_vel.y = c.r;
        const bool captured = bearingTurn(vessel(), nav, c.band);
        // Captured and a yaw command exclude each other: true is expected exactly where the table
        // has no level.
        EXPECT_EQ(captured, !c.yaw.has_value()) << c.h << " to " << c.b;
        EXPECT_EQ(yawLevels(), c.yaw ? std::vector<double>{*c.yaw} : std::vector<double>{})
            << c.h << " to " << c.b << " at " << c.r;
    }
}

// The error is wrapped into (-180, 180]: across north the turn is the short one.
TEST_F(LawTest, HeadingErrorYawTakesTheShortWayRound) {
    // The level is a tenth of heading minus bearing after wrapping. 350 to 10 is 340, wrapped to
    // -20, so -2; 270 to 89.5 is 180.5, wrapped to -179.5, so -17.95.
    const struct { double h, b, yaw; } cases[] = {
        {350, 10, -2},   {10, 350, 2},     // across north, both ways
        {359, 1, -0.2},  {1, 359, 0.2},
        {30, 20, 1},     {20, 30, -1},     // not across north: as before
        {180, 0, 18},    {0, 180, 18},     // exactly half a turn: +180 both ways
        {190, 10, 18},   {10, 190, 18},
        {270, 89.5, -17.95},
    };
    std::vector<double> expected;
    for (const auto& c : cases) {
        NavSnapshot nav;
        nav.heading = c.h;
        nav.bearing = c.b;
        headingErrorYaw(vessel(), nav);
        expected.push_back(c.yaw);
    }
    const std::vector<double> yaws = yawLevels();
    // The calls of all rows are matched by position, so a missing or extra command must stop the
    // test before the indexing below.
    ASSERT_EQ(yaws.size(), expected.size());
    for (std::size_t i = 0; i < yaws.size(); ++i) {
        EXPECT_NEAR(yaws[i], expected[i], 1e-12) << cases[i].h << " to " << cases[i].b;
    }
}

TEST_F(LawTest, AileronLawByGroundSpeedAndBank) {
    host.vessel().slip = 0.01;
    const double slipTerm = 0.01 * kDegPerRad * 10;
    // Below 300 m/s the level is the bank alone, whatever its size, and the slip plays no part.
    // From 300 on, a bank of 90 or -90 gives only 1 or -1, while a smaller one is added to the
    // slip angle times the gain of 10. The slip term here is about 5.73, so a bank of 89 gives
    // about 94.73.
    const struct { double gs, bank, level; } cases[] = {
        {299, 5, 5},   {299, 120, 120}, {300, 90, 1},          {300, -90, -1},
        {300, 89, slipTerm + 89},       {300, -89, slipTerm - 89}, {5000, 0, slipTerm},
    };
    std::vector<std::pair<int, double>> expected;
    for (const auto& c : cases) {
        NavSnapshot nav;
        nav.groundSpeed = c.gs;
        nav.bank = c.bank;
        aileronLaw(vessel(), nav, 10);
        expected.emplace_back(kAilerons, c.level);
    }
    const auto commanded = levels("SetControlSurfaceLevel");
    ASSERT_EQ(commanded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commanded[i].first, kAilerons);
        EXPECT_DOUBLE_EQ(commanded[i].second, expected[i].second) << i;
    }
}

}  // namespace
}  // namespace kst::test
