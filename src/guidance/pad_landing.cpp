// Pad landing (mode 9): centres the vessel over the pad with the lateral thrusters, clears
// the landing while both axes are aligned and nearly still, and lets the hover height
// control put it down. Drifting off, turning away from north or climbing too high hands
// back to pad approach or pad heading capture.
#include "guidance/approach.h"
#include "guidance/commands.h"
#include "guidance/driver.h"
#include "guidance/hover_height.h"
#include "guidance/modes.h"
#include "guidance/nav.h"
#include "guidance/time_accel_guard.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

// Drift limit: an offset beyond the pad box, either way, goes back to pad approach.
constexpr double kDriftLimit_rad = kPadBox_rad;

// Above this the landing is not flown: back to pad approach.
constexpr double kHeightLimit_m = 1000.0;

constexpr double kYawDampingGain = 10.0;

// Axis rule: outside the fine band each axis runs at full level towards the pad until it
// closes faster than the target speed (the larger offset in micro-radians over 5, at least
// 1 m/s); inside the fine band the level is the offset in micro-radians less the axis speed,
// and the axis counts as aligned while the ground speed is below 2 m/s.
constexpr double kTargetSpeedDivisor = 5.0;
constexpr double kMinTargetSpeed_mps = 1.0;
constexpr double kFineBand_rad = 0.0000005;
constexpr double kFineBandGain = 1000000.0;  // per radian of offset
constexpr double kAlignedGroundSpeed_mps = 2.0;

double targetLateralSpeed(const NavSnapshot& nav) {
    double target = speedcheck(nav) / kTargetSpeedDivisor;
    if (target < kMinTargetSpeed_mps) target = kMinTargetSpeed_mps;
    return target;
}

// One axis: exactly one level per frame, none at an offset of exactly 0. Returns whether the
// axis is aligned.
bool axisRule(host::Vessel& vessel, const NavSnapshot& nav, int axis, double offset_rad,
              double speed_mps, double target_mps) {
    if (!inNorthWindow(nav.heading)) {
        cmd::setAttitudeLinLevel(vessel, axis, 0.0);
        return false;
    }
    const bool slowEnough = nav.groundSpeed < kAlignedGroundSpeed_mps;
    if (offset_rad < -kFineBand_rad) {
        cmd::setAttitudeLinLevel(vessel, axis, speed_mps < -target_mps ? 1.0 : -1.0);
        return false;
    }
    if (offset_rad < 0.0) {
        cmd::setAttitudeLinLevel(vessel, axis, offset_rad * kFineBandGain - speed_mps);
        return slowEnough;
    }
    if (offset_rad > kFineBand_rad) {
        cmd::setAttitudeLinLevel(vessel, axis, speed_mps > target_mps ? -1.0 : 1.0);
        return false;
    }
    if (offset_rad > 0.0) {
        cmd::setAttitudeLinLevel(vessel, axis, offset_rad * kFineBandGain - speed_mps);
        return slowEnough;
    }
    return false;
}

bool beyondDriftLimit(double offset_rad) {
    return offset_rad > kDriftLimit_rad || offset_rad < -kDriftLimit_rad;
}

// The sink and drift laws over the pad act once a frame: at 50x the default trip lands, at
// 100x it tumbles over the pad. A vessel that arrives light fares worse: the top band's
// hover level (the sink rate, gain 1 per m/s) swings between 0 and 1 every frame once the
// hover's pull per unit of level times the step passes 2, and below half the hover's thrust
// in weight (11.8 t for the stock vessel) the swing holds it up. Long trips that arrive with
// 450-870 kg land at 1x to 4x at 60 frames a second (0.6 m/s at most); at 5x one comes down
// at 3.8 m/s, at 10x two of four crash; at 30 frames a second 2x lands them (0.7 m/s at most)
// and 3x and 4x come down at up to 4.6 m/s.
constexpr double kPadLandingMaxTimeAccel = 2.0;

}  // namespace

// Without a pad position the offsets mean nothing: no drift exit and no lateral level in
// that frame, so the landing is not cleared; the rest of the frame runs as usual.
void runPadLanding(host::Vessel& vessel) {
    limitTimeAcceleration(kPadLandingMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    const double lngOffset = longitudeOffset(nav);
    const double latOffset = latitudeOffset(nav);

    announceBeforeLanding();
    if (nav.padFound) {
        if (beyondDriftLimit(lngOffset)) autopilot.APpreset = kPadApproach;
        if (beyondDriftLimit(latOffset)) autopilot.APpreset = kPadApproach;
    }
    ensureHorizonLevel(vessel);
    if (!inNorthWindow(nav.heading)) autopilot.APpreset = kPadHeadingCapture;
    cmd::setAttitudeRotLevel(vessel, kYawAxis, -kYawDampingGain * nav.ang_vel.y);

    bool sidewaysAligned = false;
    bool forwardAligned = false;
    if (vessel.heightAboveGround() >= kHeightLimit_m) {
        autopilot.APpreset = kPadApproach;
    } else {
        const double target = targetLateralSpeed(nav);
        autopilot.landingclearance = 0;
        if (nav.padFound) {
            sidewaysAligned =
                axisRule(vessel, nav, kSidewaysAxis, lngOffset, nav.sidewaysSpeed, target);
            forwardAligned =
                axisRule(vessel, nav, kForwardAxis, latOffset, nav.forwardSpeed, target);
        }
    }
    autopilot.landingclearance = forwardAligned && sidewaysAligned ? 1 : 0;
    hoverHeightControl(vessel, nav.vsi, HoverVariant::PadLanding);
}

}  // namespace kst
