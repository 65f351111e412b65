// Cruise (mode 3): climbs out on hover thrust and the main engine, holds a modest speed low
// down, caps periapsis and apoapsis, steers for the pad and starts the descent when the base
// is close enough in time.
#include "guidance/commands.h"
#include "guidance/modes.h"
#include "guidance/nav.h"
#include "guidance/time_accel_guard.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

// Altitude schedule, by snapshot altitude in feet.
constexpr double kLowBandTop_ft = 3000.0;
constexpr double kUpperBandBottom_ft = 100000.0;
constexpr double kUpperTrimCutoff_ft = 200000.0;
constexpr double kMainRaiseStep = 0.002;
constexpr double kHoverBleedStep = -0.0005;
constexpr double kFullLevel = 1.0;
constexpr double kClimbPitch_deg = 30.0;
constexpr double kUpperPitch_deg = 1.0;

// Low band: climb rate and hover thrust from the vertical speed in feet per minute.
constexpr double kLowClimbRate_fpm = 3000.0;
constexpr double kHoverClimbRate_fpm = 2550.0;
constexpr double kHoverClimbGain = 100.0;  // fpm per unit of hover level

// Low-band speed hold: latched above 247 knots, released below 200.
constexpr double kSpeedHoldRelease_kts = 200.0;
constexpr double kSpeedHoldLatch_kts = 247.0;
constexpr double kSpeedHoldActive_kts = 220.0;
constexpr double kSpeedHoldZero_kts = 252.0;
constexpr double kSpeedHoldGain_kts = 10.0;  // knots per unit of main level
constexpr double kMainSpoolUpLimit = 0.5;

// Horizon level and elevator by airspeed.
constexpr double kHorizonLevelOn_kts = 140.0;
constexpr double kHorizonLevelOff_kts = 240.0;
constexpr double kElevatorUp_kts = 260.0;
constexpr double kElevatorNeutral_kts = 300.0;

constexpr double kAileronGain = 100.0;

// Orbit limiters.
constexpr double kPeriapsisZeroThrust_m = 4000100.0;
constexpr double kPeriapsisGain_m = 1000.0;  // metres per unit of main level

// Descent start: above 1000 m, once the base is less than five minutes (less a speed term)
// away; the main engine is stepped down and the descent begins when it reads zero.
constexpr double kDescentStartFloor_m = 1000.0;
constexpr double kDescentStartCutoff = 5.0;
constexpr double kMainLowerStep = -0.002;

bool descentDue(const NavSnapshot& nav) {
    return nav.altitude > kDescentStartFloor_m && cutoffTime(nav) < kDescentStartCutoff;
}

// Once the descent is due the climb stops raising the main engine, so that the descent
// start's step-down is not undone each frame and the engine winds down to zero within a
// few seconds instead of waiting for an orbit limiter to cut it.
// A step is sent only while it can move the level: hosts before late 2024 add increments to
// the stored level without limiting it, so steps past full thrust would pile up unseen and
// the descent start would take as long again to wind them off.
void raiseMainUnlessDescentDue(host::Vessel& vessel, const NavSnapshot& nav) {
    if (descentDue(nav) || !(vessel.engineLevel(kMainEngine) < kFullLevel)) return;
    cmd::incEngineLevel(vessel, kMainEngine, kMainRaiseStep);
}

void bleedHover(host::Vessel& vessel) {
    if (vessel.thrusterGroupLevel(kHoverGroup) > 0.0) {
        cmd::incThrusterGroupLevel(vessel, kHoverGroup, kHoverBleedStep);
    }
}

void upperBand(host::Vessel& vessel, const NavSnapshot& nav, double altitude_ft) {
    raiseMainUnlessDescentDue(vessel, nav);
    const double trim = altitude_ft > kUpperTrimCutoff_ft ? 0.0 : kUpperPitch_deg - nav.pitch;
    cmd::setControlSurfaceLevel(vessel, kElevatorTrim, trim);
}

void climbBand(host::Vessel& vessel, const NavSnapshot& nav) {
    bleedHover(vessel);
    cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kClimbPitch_deg - nav.pitch);
    raiseMainUnlessDescentDue(vessel, nav);
}

void lowBandSpeedHold(host::Vessel& vessel) {
    if (knots(vessel) < kSpeedHoldRelease_kts) speedHoldLatch = 0;
    if (knots(vessel) > kSpeedHoldLatch_kts) speedHoldLatch = 1;

    if (knots(vessel) > kSpeedHoldActive_kts && speedHoldLatch != 0) {
        cmd::setEngineLevel(vessel, kMainEngine,
                            (kSpeedHoldZero_kts - knots(vessel)) / kSpeedHoldGain_kts);
    } else if (vessel.engineLevel(kMainEngine) <= kMainSpoolUpLimit) {
        cmd::incEngineLevel(vessel, kMainEngine, kMainRaiseStep);
    }
}

void lowBand(host::Vessel& vessel, const NavSnapshot& nav) {
    vessel.deactivateNavmode(kHoldAltitude);
    announceWelcome();
    lowBandSpeedHold(vessel);
    const double climbRate_fpm = toFeetPerMinute(nav.vsi);
    cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kLowClimbRate_fpm - climbRate_fpm);
    cmd::setThrusterGroupLevel(vessel, kHoverGroup,
                               (kHoverClimbRate_fpm - climbRate_fpm) / kHoverClimbGain);
}

void altitudeSchedule(host::Vessel& vessel, const NavSnapshot& nav) {
    const double altitude_ft = toFeet(nav.altitude);
    if (altitude_ft > kUpperBandBottom_ft) {
        upperBand(vessel, nav, altitude_ft);
    } else if (altitude_ft > kLowBandTop_ft) {
        climbBand(vessel, nav);
    } else {
        lowBand(vessel, nav);
    }
}

void horizonLevelBySpeed(host::Vessel& vessel) {
    if (knots(vessel) < kHorizonLevelOn_kts) {
        vessel.activateNavmode(kHorizonLevel);
    } else if (knots(vessel) < kHorizonLevelOff_kts) {
        vessel.deactivateNavmode(kHorizonLevel);
    }
}

void elevatorBySpeed(host::Vessel& vessel) {
    if (knots(vessel) < kElevatorUp_kts) {
        cmd::setControlSurfaceLevel(vessel, kElevator, 1.0);
    } else if (knots(vessel) < kElevatorNeutral_kts) {
        cmd::setControlSurfaceLevel(vessel, kElevator, 0.0);
    }
}

// The periapsis limiter sets the level from the periapsis every frame, so riding the limit it
// would hand back each frame what the descent start took away. Once the descent is due it may
// only lower the level.
void orbitLimiters(host::Vessel& vessel, const NavSnapshot& nav) {
    if (nav.periapsisDist > kPeriapsisLimit_m) {
        const double limit = (kPeriapsisZeroThrust_m - nav.periapsisDist) / kPeriapsisGain_m;
        if (!descentDue(nav) || limit < vessel.engineLevel(kMainEngine)) {
            cmd::setEngineLevel(vessel, kMainEngine, limit);
        }
    }
    if (nav.apoapsisDist > kApoapsisLimit_m) cmd::setEngineLevel(vessel, kMainEngine, 0.0);
}

void descentStart(host::Vessel& vessel, const NavSnapshot& nav) {
    if (!descentDue(nav)) return;
    cmd::incEngineLevel(vessel, kMainEngine, kMainLowerStep);
    if (vessel.engineLevel(kMainEngine) <= 0.0) {
        cmd::setEngineLevel(vessel, kMainEngine, 0.0);
        autopilot.APpreset = kDescent;
    }
}

}  // namespace

// The cruise's steps of the main level and its pitch laws act once a frame: at 20x the
// default trip lands, at 50x it crashes and at 100x it tumbles within two minutes.
constexpr double kCruiseMaxTimeAccel = 10.0;

void runCruise(host::Vessel& vessel) {
    limitTimeAcceleration(kCruiseMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    if (fuelFraction(vessel) < kEmergencyFuelFraction) autopilot.APpreset = kEmergencyLanding;
    altitudeSchedule(vessel, nav);
    horizonLevelBySpeed(vessel);
    elevatorBySpeed(vessel);
    headingErrorYaw(vessel, nav);
    aileronLaw(vessel, nav, kAileronGain);
    orbitLimiters(vessel, nav);
    descentStart(vessel, nav);
}

}  // namespace kst
