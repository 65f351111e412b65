// Descent (mode 4): glides down to the base on the glide cue, brakes near it and hands over
// to the hover phase once the vessel nearly stands still.
#include <algorithm>
#include <cmath>

#include "guidance/commands.h"
#include "guidance/driver.h"
#include "guidance/modes.h"
#include "guidance/nav.h"
#include "guidance/time_accel_guard.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

// Low fuel hands over to the emergency landing, but only once below 10000 m.
constexpr double kLowFuelCeiling_m = 10000.0;

// Near-base braking latch: set within 5 km of the pad, released beyond 50 km. Measured from
// the pad, not the base's reference point, which can lie more than 5 km from it.
constexpr double kNearBaseLatch_km = 5.0;
constexpr double kNearBaseRelease_km = 50.0;
constexpr double kMeanRadius_km = 6371.01;

// Altitude bands of the glide, by snapshot altitude.
constexpr double kFinalBandTop_m = 1000.0;
constexpr double kApproachBandTop_m = 10000.0;
constexpr double kGlideBandTop_m = 100000.0;

// Below 1000 m: trim damps the sink rate; the main engine meters the remaining distance.
constexpr double kFinalSinkTrimGain = -2.0;
constexpr double kFinalHoldAltitudeMain = 0.25;
constexpr double kFinalDistanceGain_km = 30.0;

// 1000 m to 10000 m: trim on distance against glide distance, pitch-rate damped.
constexpr double kPitchLimit_deg = 20.0;
constexpr double kPitchLimitTrim = -1.0;
constexpr double kApproachTrimGain_km = 10.0;
constexpr double kPitchRateDamping = 1000.0;
constexpr double kApproachMainLowerStep = -0.1;
constexpr double kApproachDistanceGain_km = 100.0;

// 10000 m to 100000 m: fly the glide cue.
constexpr double kGlideCueTrimGain = 10.0;
constexpr double kGlideCueMainGain = 10.0;
constexpr double kGlideCueMainThreshold = 0.1;
constexpr double kGlideCueRetroThreshold = -0.9;

// Braking inside the latch: yaw by the slip angle and retro by the ground speed.
constexpr double kLatchBrakeSpeed_mps = 25.0;  // ground speed per unit of retro

// Handover to base heading capture once nearly at rest.
constexpr double kHandoverSpeed_mps = 10.0;

constexpr double kAileronGain = 10.0;

// Hover group caps the sink rate; below 200 m hold altitude keeps the height above the ground.
constexpr double kHoverHighBand_m = 1000.0;
constexpr double kHoverMidBand_m = 220.0;
constexpr double kHoldAltitudeBelow_m = 200.0;
constexpr double kHighSinkCap_mps = 300.0;
constexpr double kFastSinkCap_mps = 100.0;
constexpr double kFastGroundSpeed_mps = 100.0;
constexpr double kSinkCap_mps = 49.0;
constexpr double kMidSinkCap_mps = 9.0;

// Within 20 km: the chime, and full retro while still fast and outside the latch.
constexpr double kNearBase_km = 20.0;
constexpr double kNearBaseBrakeSpeed_mps = 150.0;

// Great-circle distance over the mean radius (haversine).
double groundDistance_km(double lng1, double lat1, double lng2, double lat2) {
    const double sinHalfLat = std::sin((lat2 - lat1) / 2);
    const double sinHalfLng = std::sin((lng2 - lng1) / 2);
    const double a = std::min(
        1.0, sinHalfLat * sinHalfLat + latitudeCosine(lat1) * latitudeCosine(lat2) * sinHalfLng * sinHalfLng);
    return 2 * kMeanRadius_km * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// The selected pad's distance; the base's when the base has no such pad.
double latchDistance_km(const NavSnapshot& nav) {
    if (!nav.padFound) return distKm(nav);
    return groundDistance_km(nav.vesselLng, nav.vesselLat, nav.padLng, nav.padLat);
}

void updateNearBaseLatch(double dist_km) {
    if (dist_km > kNearBaseRelease_km) nearBaseLatch = 0;
    if (dist_km < kNearBaseLatch_km) nearBaseLatch = 1;
}

void finalBand(host::Vessel& vessel, const NavSnapshot& nav, double dist_km, double glide_km) {
    vessel.activateNavmode(kHorizonLevel);
    cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kFinalSinkTrimGain * nav.vsi);
    const double main = vessel.navmodeActive(kHoldAltitude)
                            ? kFinalHoldAltitudeMain
                            : (dist_km - glide_km) / kFinalDistanceGain_km;
    cmd::setEngineLevel(vessel, kMainEngine, main);
}

void approachBand(host::Vessel& vessel, const NavSnapshot& nav, double dist_km,
                  double glide_km) {
    if (nav.pitch > kPitchLimit_deg) {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kPitchLimitTrim);
        cmd::setControlSurfaceLevel(vessel, kSpeedBrake, 0.0);
        cmd::setEngineLevel(vessel, kMainEngine, 0.0);
        return;
    }
    cmd::setControlSurfaceLevel(
        vessel, kElevatorTrim,
        (dist_km - glide_km / 2) / kApproachTrimGain_km - nav.ang_vel.x * kPitchRateDamping);
    if (vessel.controlSurfaceLevel(kElevatorTrim) < 0.0) {
        cmd::incEngineLevel(vessel, kMainEngine, kApproachMainLowerStep);
    } else {
        cmd::incEngineLevel(vessel, kMainEngine, (dist_km - glide_km) / kApproachDistanceGain_km);
    }
}

void glideBand(host::Vessel& vessel, const NavSnapshot& nav, double cue) {
    const bool pitchInLimit = nav.pitch < kPitchLimit_deg;
    cmd::setControlSurfaceLevel(
        vessel, kElevatorTrim,
        pitchInLimit ? cue * kGlideCueTrimGain - nav.ang_vel.x * kPitchRateDamping
                     : kPitchLimitTrim);
    if (pitchInLimit) {
        if (cue > kGlideCueMainThreshold) {
            cmd::setEngineLevel(vessel, kMainEngine, cue / kGlideCueMainGain);
        }
    } else {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kPitchLimitTrim);
        cmd::setEngineLevel(vessel, kMainEngine, 0.0);
    }
    if (cue < kGlideCueRetroThreshold) cmd::setEngineLevel(vessel, kMainEngine, -1.0);
}

void altitudeBands(host::Vessel& vessel, const NavSnapshot& nav, double dist_km,
                   double glide_km, double cue) {
    const double h = nav.altitude;
    if (h < kFinalBandTop_m) {
        finalBand(vessel, nav, dist_km, glide_km);
    } else if (h < kApproachBandTop_m) {
        approachBand(vessel, nav, dist_km, glide_km);
    } else if (h < kGlideBandTop_m) {
        glideBand(vessel, nav, cue);
    } else {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, 0.0);
        cmd::setEngineLevel(vessel, kMainEngine, 0.0);
    }
}

void yawAndBraking(host::Vessel& vessel, const NavSnapshot& nav) {
    if (nearBaseLatch != 0) {
        cmd::setAttitudeRotLevel(vessel, kYawAxis, YawSlipAngle(vessel));
        cmd::setEngineLevel(vessel, kMainEngine, -nav.groundSpeed / kLatchBrakeSpeed_mps);
    } else {
        headingErrorYaw(vessel, nav);
    }
}

void capSinkRate(host::Vessel& vessel, const NavSnapshot& nav) {
    if (vessel.heightAboveGround() > kHoverHighBand_m) {
        vessel.deactivateNavmode(kHoldAltitude);
        double level;
        if (nav.altitude >= kApproachBandTop_m) {
            level = -kHighSinkCap_mps - nav.vsi;
        } else if (nav.groundSpeed > kFastGroundSpeed_mps) {
            level = -kFastSinkCap_mps - nav.vsi;
        } else {
            level = -kSinkCap_mps - nav.vsi;
        }
        cmd::setThrusterGroupLevel(vessel, kHoverGroup, level);
    } else if (vessel.heightAboveGround() > kHoverMidBand_m) {
        if (!vessel.navmodeActive(kHoldAltitude)) {
            cmd::setThrusterGroupLevel(vessel, kHoverGroup, -kMidSinkCap_mps - nav.vsi);
        }
    } else if (vessel.heightAboveGround() < kHoldAltitudeBelow_m) {
        if (!vessel.navmodeActive(kHoldAltitude)) holdHeightAboveGround(vessel);
    }
}

void nearBase(host::Vessel& vessel, const NavSnapshot& nav, double dist_km) {
    if (!(dist_km < kNearBase_km)) return;
    announceNearBase();
    if (nearBaseLatch == 0 && nav.groundSpeed > kNearBaseBrakeSpeed_mps) {
        cmd::setEngineLevel(vessel, kMainEngine, -1.0);
    }
}

void orbitLimiters(host::Vessel& vessel, const NavSnapshot& nav) {
    if (nav.periapsisDist > kPeriapsisLimit_m) cmd::setEngineLevel(vessel, kMainEngine, 0.0);
    if (nav.apoapsisDist > kApoapsisLimit_m) cmd::setEngineLevel(vessel, kMainEngine, 0.0);
}

}  // namespace

// The descent's braking and hover laws act once a frame: at 20x the default trip lands, at
// 50x it crashes and at 100x it tumbles.
constexpr double kDescentMaxTimeAccel = 10.0;

void runDescent(host::Vessel& vessel) {
    limitTimeAcceleration(kDescentMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    if (nav.altitude < kLowFuelCeiling_m && fuelFraction(vessel) < kEmergencyFuelFraction) {
        autopilot.APpreset = kEmergencyLanding;
    }
    cmd::setEngineLevel(vessel, kMainEngine, 0.0);
    cmd::setControlSurfaceLevel(vessel, kSpeedBrake, 0.0);

    const double glide_km = Glidedistance(nav);
    const double dist_km = distKm(nav);
    const double cue = chaseGS(nav);
    updateNearBaseLatch(latchDistance_km(nav));

    altitudeBands(vessel, nav, dist_km, glide_km, cue);
    yawAndBraking(vessel, nav);
    if (nav.groundSpeed < kHandoverSpeed_mps) {
        cmd::setEngineLevel(vessel, kMainEngine, 0.0);
        announceDescentEnd();
        autopilot.APpreset = kBaseHeadingCapture;
    }
    aileronLaw(vessel, nav, kAileronGain);
    capSinkRate(vessel, nav);
    nearBase(vessel, nav, dist_km);
    orbitLimiters(vessel, nav);
}

}  // namespace kst
