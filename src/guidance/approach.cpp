// Base heading capture (mode 6), pad approach (mode 7) and pad heading capture (mode 8): the
// hovering vessel turns to face north and moves sideways over the pad, while the hover height
// control keeps it at hover height.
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

// Heading capture turn: half the heading error from north, the shorter way round, with a
// small counter level once the yaw rate passes the mode's limit in the turning sense.
constexpr double kTurnSplit_deg = 180.0;
constexpr double kCounterLevel = 0.1;
constexpr double kBaseCaptureYawRateLimit = 0.05;  // rad/s, mode 6
constexpr double kPadCaptureYawRateLimit = 0.01;   // rad/s, mode 8

// Pad approach: lateral push proportional to the offset, axis speeds braked at 10 m/s close
// in, and no push at all while the vessel moves faster than 40 m/s over the ground.
constexpr double kYawDampingGain = 10.0;
constexpr double kLateralGain = 250000.0;  // per radian of offset
constexpr double kSpeedLimitBox_rad = 0.0004;
constexpr double kAxisSpeedLimit_mps = 10.0;
constexpr double kGroundSpeedCutoff_mps = 40.0;

void headingCaptureTurn(host::Vessel& vessel, const NavSnapshot& nav, double yawRateLimit) {
    const double h = nav.heading;
    const double r = nav.ang_vel.y;
    double level;
    if (h < kTurnSplit_deg) {
        level = r > yawRateLimit ? -kCounterLevel : h / 2;
    } else {
        level = r < -yawRateLimit ? kCounterLevel : (h - 360) / 2;
    }
    cmd::setAttitudeRotLevel(vessel, kYawAxis, level);
}

// Replaces the axis's push with full brake while it moves faster than the limit.
void limitAxisSpeed(host::Vessel& vessel, int axis, double speed_mps) {
    if (speed_mps > kAxisSpeedLimit_mps) {
        cmd::setAttitudeLinLevel(vessel, axis, -1.0);
    } else if (speed_mps < -kAxisSpeedLimit_mps) {
        cmd::setAttitudeLinLevel(vessel, axis, 1.0);
    }
}

void lateralApproach(host::Vessel& vessel, const NavSnapshot& nav, double lngOffset,
                     double latOffset) {
    if (inNorthWindow(nav.heading)) {
        cmd::setAttitudeLinLevel(vessel, kSidewaysAxis, kLateralGain * lngOffset);
    }
    if (inNorthWindow(nav.heading)) {
        cmd::setAttitudeLinLevel(vessel, kForwardAxis, kLateralGain * latOffset);
    }
    if (inOffsetBox(lngOffset, kSpeedLimitBox_rad) && inOffsetBox(latOffset, kSpeedLimitBox_rad)) {
        limitAxisSpeed(vessel, kForwardAxis, nav.forwardSpeed);
        limitAxisSpeed(vessel, kSidewaysAxis, nav.sidewaysSpeed);
    }
    if (nav.groundSpeed > kGroundSpeedCutoff_mps) {
        cmd::setAttitudeLinLevel(vessel, kForwardAxis, 0.0);
        cmd::setAttitudeLinLevel(vessel, kSidewaysAxis, 0.0);
    }
}

}  // namespace

// The hover-height, heading-capture and lateral laws act once a frame: at 100x the default
// trip lands, at 300x it tumbles.
constexpr double kApproachMaxTimeAccel = 30.0;

void runBaseHeadingCapture(host::Vessel& vessel) {
    limitTimeAcceleration(kApproachMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    announceCapDescent();
    if (inNorthWindow(nav.heading)) autopilot.APpreset = kPadApproach;
    headingCaptureTurn(vessel, nav, kBaseCaptureYawRateLimit);
    hoverHeightControl(vessel, nav.vsi, HoverVariant::Approach);
}

// Without a pad position the offsets mean nothing: no handover on their account and no
// lateral level in that frame; the rest of the frame runs as usual.
void runPadApproach(host::Vessel& vessel) {
    limitTimeAcceleration(kApproachMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    const double lngOffset = longitudeOffset(nav);
    const double latOffset = latitudeOffset(nav);

    if (nav.padFound && inPadBox(lngOffset, latOffset)) autopilot.APpreset = kPadLanding;
    if (!inNorthWindow(nav.heading)) autopilot.APpreset = kBaseHeadingCapture;
    ensureHorizonLevel(vessel);
    cmd::setAttitudeRotLevel(vessel, kYawAxis, -kYawDampingGain * nav.ang_vel.y);
    if (nav.padFound) lateralApproach(vessel, nav, lngOffset, latOffset);
    hoverHeightControl(vessel, nav.vsi, HoverVariant::Approach);
}

void runPadHeadingCapture(host::Vessel& vessel) {
    limitTimeAcceleration(kApproachMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    if (inNorthWindow(nav.heading)) autopilot.APpreset = kPadLanding;
    headingCaptureTurn(vessel, nav, kPadCaptureYawRateLimit);
    hoverHeightControl(vessel, nav.vsi, HoverVariant::Approach);
}

}  // namespace kst
