// Lift-off (mode 1) and turn to base (mode 2): from standing on the ground to flying on the
// course of the selected pad.
#include <optional>

#include "guidance/commands.h"
#include "guidance/driver.h"
#include "guidance/modes.h"
#include "guidance/nav.h"
#include "guidance/time_accel_guard.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

// Lift-off climbs on the hover group until hold altitude can take over.
constexpr double kHoldAltitudeHandover_m = 200.0;
constexpr double kHoverRaiseStep = 0.01;
constexpr double kHoverFull = 1.0;

// Below this the vessel counts as still lifting off; the boarding announcement comes above.
constexpr double kBoardingHeight_m = 20.0;

// A base this close needs no cruise: the vessel neither turns in lift-off nor cruises.
constexpr double kShortTripDistance_m = 20000.0;

// Turn to base hands over to the cruise with the heading this close to the bearing.
constexpr double kCourseCaptureBand_deg = 1.0;

// The hover climb's steps and the turn's yaw act once a frame: at 100x the default trip
// lands, at 300x it tumbles.
constexpr double kDepartureMaxTimeAccel = 30.0;

void climbToHoldAltitude(host::Vessel& vessel) {
    if (vessel.heightAboveGround() < kHoldAltitudeHandover_m) {
        if (vessel.thrusterGroupLevel(kHoverGroup) != kHoverFull) {
            cmd::incThrusterGroupLevel(vessel, kHoverGroup, kHoverRaiseStep);
        }
    } else if (vessel.navmodeActive(kHoldAltitude)) {
        autopilot.APpreset = kTurnToBase;  // the rest of this frame still runs as lift-off
    } else {
        holdHeightAboveGround(vessel);
    }
}

}  // namespace

void runLiftoff(host::Vessel& vessel) {
    limitTimeAcceleration(kDepartureMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    ensureHorizonLevel(vessel);
    climbToHoldAltitude(vessel);

    if (vessel.heightAboveGround() < kBoardingHeight_m) {
        announceLiftoffLow();
        return;
    }
    announceBoarding();

    if (nav.distToBase < kShortTripDistance_m) return;
    bearingTurn(vessel, nav, std::nullopt);
}

void runTurnToBase(host::Vessel& vessel) {
    limitTimeAcceleration(kDepartureMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);

    if (nav.distToBase < kShortTripDistance_m) {
        announceShortTrip();
        autopilot.APpreset = kBaseHeadingCapture;
        return;
    }

    const bool captured = bearingTurn(vessel, nav, kCourseCaptureBand_deg);
    if (captured) {
        announceCruiseStart();
        autopilot.APpreset = kCruise;
    }
}

}  // namespace kst
