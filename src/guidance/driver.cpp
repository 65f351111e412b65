#include "guidance/driver.h"

#include <array>

#include "guidance/commands.h"
#include "guidance/modes.h"
#include "state/autopilot_state.h"
#include "sound/announce.h"

namespace kst {
namespace {

using ModeBody = void (*)(host::Vessel&);

// Mode bodies by `APpreset`; 99 (Touchdown) is looked up apart, any other value runs nothing.
constexpr std::array<ModeBody, 10> kModeBodies = {
    runDisengage,         runLiftoff,      runTurnToBase,        runCruise,
    runDescent,           runEmergencyLanding, runBaseHeadingCapture, runPadApproach,
    runPadHeadingCapture, runPadLanding,
};

ModeBody modeBody(int preset) {
    if (preset == kTouchdown) return runTouchdown;
    if (preset < 0 || preset >= static_cast<int>(kModeBodies.size())) return nullptr;
    return kModeBodies[static_cast<std::size_t>(preset)];
}

constexpr double kTrimBand = 0.001;

// The trim is set, not stepped: beyond the band it is commanded across zero to the small
// value of opposite sign, inside it to 0, and a reading of exactly 0 ends the autopilot.
void washOutTrim(host::Vessel& vessel) {
    const double trim = vessel.controlSurfaceLevel(kElevatorTrim);
    if (trim == 0.0) {
        autopilot.APmasterOnOff = 0;
    } else if (trim > kTrimBand) {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, -kTrimBand);
    } else if (trim < -kTrimBand) {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, kTrimBand);
    } else {
        cmd::setControlSurfaceLevel(vessel, kElevatorTrim, 0.0);
    }
}

// The first frame after a scenario's block put the master switch on: the host keeps no
// navigation mode in a scenario, so those the saved flight had on go on again, hold altitude
// with the target it had (without one, at the height of this frame).
void resumeNavModes(host::Vessel& vessel) {
    ResumeAfterLoad& resume = resumeAfterLoad;
    resume.navModesPending = false;
    if (resume.horizonLevel) ensureHorizonLevel(vessel);
    if (!resume.holdAltitude) return;
    if (!resume.hasHoldTarget) return holdHeightAboveGround(vessel);
    holdTargetAboveGround_m = resume.holdTarget_m;
    vessel.activateNavmode(kHoldAltitude);
    vessel.setHoverHoldAltitude(holdTargetAboveGround_m, true);
}

// The same first frame: the surfaces head at once for the levels the saved flight last
// commanded (they restart at rest, since the host keeps no line for them), also those the
// mode's law commands only now and then (the cruise's elevator, the descent's speed brake).
void recommandSurfaces(host::Vessel& vessel) {
    for (int surface = 0; surface < kSurfaceTypes; ++surface) {
        cmd::setControlSurfaceLevel(vessel, surface, commandedSurfaceLevel[static_cast<std::size_t>(surface)]);
    }
}

}  // namespace

void runTimestep() {
    // The focus vessel is fetched every frame, before anything else: the pilot may have
    // switched focus since the last frame, and the autopilot flies whatever has it now.
    host::Vessel* vessel = host::hostApi().focusVessel();
    resumeAfterLoad.blockLoaded = false;
    if (autopilot.APmasterOnOff != 1) return;
    if (vessel == nullptr) return;
    if (resumeAfterLoad.navModesPending) {
        recommandSurfaces(*vessel);
        resumeNavModes(*vessel);
    }
    if (ModeBody body = modeBody(autopilot.APpreset)) body(*vessel);
}

void ensureHorizonLevel(host::Vessel& vessel) {
    if (!vessel.navmodeActive(kHorizonLevel)) vessel.activateNavmode(kHorizonLevel);
}

void holdHeightAboveGround(host::Vessel& vessel) {
    holdTargetAboveGround_m = vessel.heightAboveGround();
    vessel.activateNavmode(kHoldAltitude);
    vessel.setHoverHoldAltitude(holdTargetAboveGround_m, true);
}

void touchdownCheck(host::Vessel& vessel, int resultMode) {
    if (!vessel.groundContact()) return;
    vessel.deactivateNavmode(kHoldAltitude);
    cmd::setThrusterGroupLevel(vessel, kHoverGroup, 0.0);
    vessel.deactivateNavmode(kHorizonLevel);
    autopilot.APpreset = resultMode;
}

void runDisengage(host::Vessel& vessel) {
    cmd::setControlSurfaceLevel(vessel, kAilerons, 0.0);
    for (int axis : {kPitchAxis, kYawAxis, kBankAxis}) cmd::setAttitudeRotLevel(vessel, axis, 0.0);
    for (int axis : {kSidewaysAxis, kVerticalAxis, kForwardAxis}) {
        cmd::setAttitudeLinLevel(vessel, axis, 0.0);
    }
    autopilot.landingclearance = 0;
    announceDisengaged();
    washOutTrim(vessel);
}

void runTouchdown(host::Vessel& vessel) {
    (void)vessel;
    autopilot.landingTime = host::hostApi().simTime();
    autopilot.APpreset = kDisengage;
}

}  // namespace kst
