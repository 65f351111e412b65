#include "guidance/nav.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "guidance/commands.h"
#include "state/autopilot_state.h"

namespace kst {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double length(const host::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Where the selected base and pad lie. Counts are checked before any base or pad is asked
// for, so an empty base list or a base without pads never reaches the host as an index.
// Without the base the distance is infinite (the base counts as far away); without the pad
// its position is undefined, so no alignment test over it can pass.
struct BaseAndPad {
    bool baseFound = false;
    bool padFound = false;
    double distToBase = kInfinity;
    double padLng = kNaN;
    double padLat = kNaN;
};

BaseAndPad lookUpBaseAndPad(host::Vessel& vessel, int baseticker, int padticker) {
    host::Host& api = host::hostApi();
    BaseAndPad place;
    host::ObjectHandle earth = api.objectByName("Earth");
    if (baseticker < 0 || baseticker >= api.baseCount(earth)) return place;
    host::ObjectHandle base = api.baseByIndex(earth, baseticker);
    place.baseFound = true;
    place.distToBase = length(vessel.relativePosition(base));
    if (padticker < 0 || padticker >= api.basePadCount(base)) return place;
    double lng = kNaN, lat = kNaN, radius = 0.0;
    place.padFound = api.basePadEquPos(base, padticker, &lng, &lat, &radius);
    if (!place.padFound) return place;
    place.padLng = lng;
    place.padLat = lat;
    return place;
}

// The bearing is worked out about twice a frame (mode and status page) from the same
// latitudes and longitude difference, and the pad's latitude changes only with the
// selection: each argument keeps its last sine and cosine, keyed on its exact bits (so -0
// and 0 differ). Plain statics, like the module's state: the host calls it from one thread.
struct SineCosineMemo {
    std::uint64_t bits = 0;
    double sine = 0.0;
    double cosine = 0.0;
    bool used = false;

    void update(double angle) {
        const auto angleBits = std::bit_cast<std::uint64_t>(angle);
        if (used && angleBits == bits) return;
        sine = std::sin(angle);
        cosine = std::cos(angle);
        bits = angleBits;
        used = true;
    }
};

SineCosineMemo padLatitudeTrig, vesselLatitudeTrig, longitudeDifferenceTrig;

void yaw(host::Vessel& vessel, double level) { cmd::setAttitudeRotLevel(vessel, kYawAxis, level); }

}  // namespace

// The host is asked in a fixed order, each answer into a local; the snapshot is formed whole
// at the end (one zeroed first and then filled costs a block clear every frame).
NavSnapshot takeNavSnapshot(host::Vessel& vessel, int baseticker, int padticker) {
    host::Host& api = host::hostApi();
    const BaseAndPad place = lookUpBaseAndPad(vessel, baseticker, padticker);
    const host::Vec3 air = vessel.horizonAirspeed();
    double headingRad = 0.0;
    api.heading(api.focusObject(), &headingRad);
    double vesselLng = 0.0, vesselLat = 0.0, radius = 0.0;
    api.focusEquPos(&vesselLng, &vesselLat, &radius);
    const double pitch = vessel.pitch();
    const double bank = vessel.bank();
    const double altitude = vessel.heightAboveGround();
    const host::Vec3 angularVelocity = vessel.angularVelocity();
    const double apoapsis = vessel.apoapsisDistance();
    const double periapsis = vessel.periapsisDistance();
    return {.baseFound = place.baseFound,
            .padFound = place.padFound,
            .distToBase = place.distToBase,
            .groundSpeed = std::sqrt(air.x * air.x + air.z * air.z),
            .vsi = air.y,
            .sidewaysSpeed = air.x,
            .forwardSpeed = air.z,
            .heading = headingRad * kDegPerRad,
            .padLng = place.padLng,
            .padLat = place.padLat,
            .vesselLng = vesselLng,
            .vesselLat = vesselLat,
            .pitch = pitch * kDegPerRad,
            .bank = bank * kDegPerRad,
            .altitude = altitude,
            .ang_vel = angularVelocity,
            .apoapsisDist = apoapsis,
            .periapsisDist = periapsis,
            .bearing = bearingToPad(vesselLng, vesselLat, place.padLng, place.padLat)};
}

double bearingToPad(double vesselLng, double vesselLat, double padLng, double padLat) {
    const double d = vesselLng - padLng;
    padLatitudeTrig.update(padLat);
    vesselLatitudeTrig.update(vesselLat);
    longitudeDifferenceTrig.update(d);
    const SineCosineMemo& pad = padLatitudeTrig;
    const SineCosineMemo& vessel = vesselLatitudeTrig;
    const SineCosineMemo& diff = longitudeDifferenceTrig;
    const double y = pad.cosine * diff.sine;
    const double x = (vessel.cosine * pad.sine) - diff.cosine * (vessel.sine * pad.cosine);
    double a = std::atan2(y, x) * kDegPerRad;
    // d runs vessel minus pad, so atan2 gives the course negated; fold it into 0..360.
    if (a > 0) a = 360 - a;
    if (a < 0) a = -a;
    return a;
}

double latitudeCosine(double latitude) {
    const auto bits = std::bit_cast<std::uint64_t>(latitude);
    for (const SineCosineMemo* memo : {&vesselLatitudeTrig, &padLatitudeTrig}) {
        if (memo->used && memo->bits == bits) return memo->cosine;
    }
    return std::cos(latitude);
}

double Gliderate(const NavSnapshot& nav) { return nav.altitude / nav.distToBase; }

double Glidedistance(const NavSnapshot& nav) {
    return std::fabs((nav.altitude / (-nav.vsi)) * (nav.groundSpeed / 1000));
}

double distKm(const NavSnapshot& nav) { return nav.distToBase / 1000; }

double chaseGS(const NavSnapshot& nav) {
    return 7.5 - ((Gliderate(nav) + nav.groundSpeed / 25000) * 50);
}

double cutoffTime(const NavSnapshot& nav) {
    return nav.distToBase / nav.groundSpeed / 60 - nav.groundSpeed / 1000;
}

double ETA(const NavSnapshot& nav) { return nav.distToBase / nav.groundSpeed; }

// The short way round: across the date line the raw difference is off by a full turn.
double longitudeOffset(const NavSnapshot& nav) { return wrapRadians(nav.padLng - nav.vesselLng); }
double latitudeOffset(const NavSnapshot& nav) { return nav.padLat - nav.vesselLat; }

double speedcheck(const NavSnapshot& nav) {
    const double lngMicro = std::fabs(longitudeOffset(nav) * 1000000);
    const double latMicro = std::fabs(latitudeOffset(nav) * 1000000);
    return lngMicro < latMicro ? latMicro : lngMicro;
}

double apoapsisALT(const NavSnapshot& nav) {
    return (nav.apoapsisDist - kEarthRadiusForApoapsisAlt) / 1000;
}

double fuelFraction(const host::Vessel& vessel) {
    return vessel.propellantMass() / vessel.maxFuelMass();
}

double timeToEmpty(const host::Vessel& vessel) {
    return vessel.propellantMass() / vessel.propellantFlowRate();
}

double knots(const host::Vessel& vessel) { return toKnots(vessel.airspeed()); }

double YawSlipAngle(const host::Vessel& vessel) { return vessel.slipAngle() * kDegPerRad; }

double toKnots(double metresPerSecond) { return metresPerSecond / 1000 * 60 * 60 * kKnotsFactor; }
double toFeet(double metres) { return metres * kFeetPerMetre; }
double toFeetPerMinute(double metresPerSecond) { return metresPerSecond * kFeetPerMetre * 60; }

namespace {

// Turn towards a bearing at or right of the heading: the level grows with the heading itself,
// so only its sign and the yaw-rate limit shape the turn.
void turnRight(host::Vessel& vessel, const NavSnapshot& nav) {
    if (nav.ang_vel.y < -0.1) {
        yaw(vessel, 0.1);
    } else {
        yaw(vessel, (nav.heading - 360) / 2);
    }
}

}  // namespace

bool bearingTurn(host::Vessel& vessel, const NavSnapshot& nav, std::optional<double> band) {
    const double h = nav.heading;
    const double b = nav.bearing;
    const double w = band.value_or(0.0);
    if (h > b + w) {
        yaw(vessel, nav.ang_vel.y > 0.1 ? -0.1 : h / 2);
        return false;
    }
    if (!band || h < b - w) {
        turnRight(vessel, nav);
        return false;
    }
    return true;
}

double wrapDegrees(double angle_deg) {
    double wrapped = std::fmod(angle_deg, 360.0);
    if (wrapped > 180.0) wrapped -= 360.0;
    if (wrapped <= -180.0) wrapped += 360.0;
    return wrapped;
}

double wrapRadians(double angle_rad) {
    const double fullTurn_rad = 2 * kPi;
    double wrapped = std::fmod(angle_rad, fullTurn_rad);
    if (wrapped > kPi) wrapped -= fullTurn_rad;
    if (wrapped <= -kPi) wrapped += fullTurn_rad;
    return wrapped;
}

// The error is taken the short way round, so that a bearing across north from the heading
// turns the vessel a few degrees, not the long way at full authority.
void headingErrorYaw(host::Vessel& vessel, const NavSnapshot& nav) {
    yaw(vessel, wrapDegrees(nav.heading - nav.bearing) / 10);
}

void aileronLaw(host::Vessel& vessel, const NavSnapshot& nav, double gain) {
    double level;
    if (nav.groundSpeed < 300) {
        level = nav.bank;
    } else if (nav.bank < -89) {
        level = -1;
    } else if (nav.bank > 89) {
        level = 1;
    } else {
        level = YawSlipAngle(vessel) * gain + nav.bank;
    }
    cmd::setControlSurfaceLevel(vessel, kAilerons, level);
}

}  // namespace kst
