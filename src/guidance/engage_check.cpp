#include "guidance/engage_check.h"

#include <cmath>
#include <limits>

#include "guidance/nav.h"
#include "state/autopilot_state.h"

namespace kst {
namespace {

// Full hover thrust must exceed the weight by this share. Flown in `kst fly` on both flight
// models (docs/engage-checks.md): a light vessel climbs to 200 m in 14-18 s on 70-100 kg of
// propellant; 1 % over its weight it still leaves the pad at once and climbs in 48 s on
// 215-270 kg, three times that. Below, the cost grows steeply: 60-65 s and 270-370 kg at
// 0.3 % over, and under the weight the vessel burns on the pad until it is light enough
// (105 s and 600 kg at 0.8 % under, 215 s and 1250 kg for a full stock vessel at 3.4 %).
constexpr double kLiftMargin = 1.01;

// A load within this of the refused one is the refused load.
constexpr double kSameLoad_kg = 1.0;

constexpr double kMeanRadius_m = 6371010.0;
constexpr double kMetresPerKm = 1000.0;

// Propellant in the hover group's tank, as a share of the vessel's mass, against the trip
// lengths (km along the surface) it reaches. Fitted to the trips of the bench and the pairs
// matrix (scripts/range-fit.py, docs/engage-checks.md): at each length, 5 % under the least
// share any landed trip of that length or longer burnt, so that a load under it is plainly
// short. Beyond the last length the estimate knows nothing: there the stock vessel's full
// main tank lands about half the trips, by the flight's details.
struct ShareAt {
    double trip_km;
    double share;
};
constexpr ShareAt kShareNeeded[] = {
    {0.4, 0.050},  {0.6, 0.052},  {2.5, 0.088},  {232.7, 0.207},  {251.3, 0.220},
    {637.9, 0.227},  {1141.8, 0.251},  {1776.1, 0.270},  {2506.3, 0.295},  {2598.4, 0.299},
    {2849.8, 0.333},  {3570.6, 0.341},  {4292.1, 0.376},  {8496.5, 0.430},  {11610.3, 0.435},
    {14139.9, 0.443},  {16980.8, 0.453},
};

// Along the surface of the mean sphere.
double surfaceDistance_km(double lng1, double lat1, double lng2, double lat2) {
    const double s = std::sin((lat2 - lat1) / 2), t = std::sin((lng2 - lng1) / 2);
    const double h = s * s + std::cos(lat1) * std::cos(lat2) * t * t;
    const double half = h < 1.0 ? h : 1.0;
    return 2 * kMeanRadius_m * std::atan2(std::sqrt(half), std::sqrt(1.0 - half)) / kMetresPerKm;
}

double length(const host::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The propellant the hover can still burn: its emptiest tank's (on the stock vessel the one
// tank feeds all three). Negative: the vessel has no hover group.
double hoverPropellant_kg(const host::Vessel& vessel) {
    const int count = vessel.groupThrusterCount(kHoverGroup);
    double least = -1.0;
    for (int i = 0; i < count; ++i) {
        const double kg = vessel.groupThrusterPropellant(kHoverGroup, i);
        if (least < 0.0 || kg < least) least = kg;
    }
    return least;
}

}  // namespace

HoverLift hoverLift(const host::Vessel& vessel) {
    HoverLift out;
    out.mass_kg = vessel.mass();
    const host::Vec3 weight = vessel.weight();
    const double weight_N = length(weight);
    if (!(weight_N > 0.0) || !(out.mass_kg > 0.0)) {
        out.lift_kg = 0.0;
        return out;
    }
    const host::Vec3 up{-weight.x / weight_N, -weight.y / weight_N, -weight.z / weight_N};
    double upward_N = 0.0;
    const int count = vessel.groupThrusterCount(kHoverGroup);
    for (int i = 0; i < count; ++i) {
        // A thruster whose tank is dry gives nothing.
        if (!(vessel.groupThrusterPropellant(kHoverGroup, i) > 0.0)) continue;
        const host::Vec3 d = vessel.groupThrusterDirection(kHoverGroup, i);
        const double along = d.x * up.x + d.y * up.y + d.z * up.z;
        if (along > 0.0) upward_N += vessel.groupThrusterMaxThrust(kHoverGroup, i) * along;
    }
    const double gravity_mps2 = weight_N / out.mass_kg;
    out.lift_kg = upward_N / gravity_mps2;
    out.lifts = !(upward_N < kLiftMargin * weight_N);
    return out;
}

double rangeOfShare_km(double share) {
    constexpr int n = sizeof kShareNeeded / sizeof kShareNeeded[0];
    if (share < kShareNeeded[0].share) return 0.0;
    for (int i = 1; i < n; ++i) {
        const ShareAt& a = kShareNeeded[i - 1];
        const ShareAt& b = kShareNeeded[i];
        if (share < b.share) return a.trip_km + (share - a.share) / (b.share - a.share) * (b.trip_km - a.trip_km);
    }
    return std::numeric_limits<double>::infinity();  // also for a share that is not a number
}

RangeEstimate rangeEstimate(host::Vessel& vessel, int baseticker, int padticker) {
    RangeEstimate out;
    out.range_km = std::numeric_limits<double>::infinity();
    const double mass_kg = vessel.mass();
    const double propellant_kg = hoverPropellant_kg(vessel);
    const NavSnapshot nav = takeNavSnapshot(vessel, baseticker, padticker);
    if (!nav.padFound || !(mass_kg > 0.0) || propellant_kg < 0.0) return out;
    out.trip_km = surfaceDistance_km(nav.vesselLng, nav.vesselLat, nav.padLng, nav.padLat);
    out.range_km = rangeOfShare_km(propellant_kg / mass_kg);
    out.plainlyShort = out.range_km < out.trip_km;
    return out;
}

bool hoverLiftsForEngage(host::Vessel& vessel) {
    const HoverLift lift = hoverLift(vessel);
    if (lift.lifts) return true;
    autopilot.engageRefused = 1;
    autopilot.refusedMass_kg = lift.mass_kg;
    autopilot.refusedLift_kg = lift.lift_kg;
    autopilot.refusedBaseticker = autopilot.baseticker;
    autopilot.refusedPadticker = autopilot.padticker;
    return false;
}

bool engageOnGround(host::Vessel& vessel, int stewardessOn) {
    if (!hoverLiftsForEngage(vessel)) return false;
    const RangeEstimate range = rangeEstimate(vessel, autopilot.baseticker, autopilot.padticker);
    autopilot.engageRefused = 0;
    autopilot.engageRangeShort = range.plainlyShort ? 1 : 0;
    autopilot.engageRange_km = range.range_km;
    autopilot.engageTrip_km = range.trip_km;
    autopilot.APpreset = kLiftoff;
    autopilot.takeoffTime = host::hostApi().simTime();
    autopilot.stewardessOn = stewardessOn;
    autopilot.APmasterOnOff = 1;
    return true;
}

bool engageRefusalStands(const host::Vessel& vessel) {
    return autopilot.engageRefused == 1 && autopilot.APmasterOnOff != 1 &&
           autopilot.baseticker == autopilot.refusedBaseticker &&
           autopilot.padticker == autopilot.refusedPadticker &&
           std::fabs(vessel.mass() - autopilot.refusedMass_kg) < kSameLoad_kg;
}

}  // namespace kst
