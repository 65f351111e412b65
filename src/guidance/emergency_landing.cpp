// Emergency landing (mode 5): brings the vessel down wherever it is once the propellant runs
// low. Powered, it glides on the trim, brakes heavy sink rates on hover thrust and sinks
// under hover thrust near the ground; out of fuel it only trims and levels the wings.
#include "guidance/commands.h"
#include "guidance/driver.h"
#include "guidance/modes.h"
#include "guidance/nav.h"
#include "guidance/time_accel_guard.h"
#include "state/autopilot_state.h"

namespace kst {
namespace {

// Propellant at or below this counts as gone.
constexpr double kOutOfFuel_kg = 0.01;

constexpr double kAileronGain = 10.0;
constexpr double kTrimGain = 10.0;  // m/s of sink-rate error per unit of trim

// Sink-rate bands of the glide: below 3000 m aim at 40 m/s, to 10000 m at 150 m/s, higher at
// 400 m/s; the hover group brakes a sink beyond 50 m/s or 200 m/s.
constexpr double kGlideBandsFloor_m = 500.0;
constexpr double kLowGlideTop_m = 3000.0;
constexpr double kMidGlideTop_m = 10000.0;
constexpr double kLowGlideSink_mps = 40.0;
constexpr double kLowHoverBrakeFrom_mps = 40.0;
constexpr double kLowHoverBrakeZero_mps = 50.0;
constexpr double kMidGlideSink_mps = 150.0;
constexpr double kMidHoverBrakeFrom_mps = 180.0;
constexpr double kMidHoverBrakeZero_mps = 200.0;
constexpr double kHighGlideSink_mps = 400.0;

// Nose-down limit: trim for zero sink instead.
constexpr double kPoweredPitchLimit_deg = -30.0;
constexpr double kGlidingPitchLimit_deg = -50.0;

// Below 1000 m the yaw follows the slip while moving, and damps the rate when nearly still.
constexpr double kYawBand_m = 1000.0;
constexpr double kYawSlipSpeed_mps = 10.0;
constexpr double kYawGain = 10.0;

// Near the ground: flare pitch by sink rate below 100 m; between 100 m and 500 m the main
// engine brakes a fast vessel while the slip stays within 0.1 degrees.
constexpr double kFlareBand_m = 100.0;
constexpr double kNearGroundTop_m = 500.0;
constexpr double kFlareFastSink_mps = 5.0;
constexpr double kFlareFastPitch_deg = 20.0;
constexpr double kFlareSinkPitch_deg = 10.0;
constexpr double kFlareLevelPitch_deg = 1.0;
constexpr double kBrakeGroundSpeed_mps = 80.0;
constexpr double kBrakeSlipLimit = 1.0;  // 10 x slip angle in degrees
constexpr double kBrakeZeroSpeed_mps = 10.0;

// Hover descent below 500 m: hover level proportional to the sink rate.
constexpr double kHoverDescentTop_m = 500.0;
constexpr double kHoverGentle_m = 200.0;     // gain 1/10 above
constexpr double kHoverFirm_m = 20.0;        // gain 1/5 above
constexpr double kHoverFlare_m = 10.0;       // gain 1/3 above, then 2
constexpr double kHoverGentleDivisor = 10.0;
constexpr double kHoverFirmDivisor = 5.0;
constexpr double kHoverFlareDivisor = 3.0;
constexpr double kHoverTouchGain = 2.0;

double altitude(host::Vessel& vessel) { return vessel.heightAboveGround(); }

void cutThrust(host::Vessel& vessel) {
    cmd::setEngineLevel(vessel, kMainEngine, 0.0);
    cmd::setAttitudeLinLevel(vessel, kSidewaysAxis, 0.0);
    cmd::setAttitudeLinLevel(vessel, kForwardAxis, 0.0);
}

void setTrim(host::Vessel& vessel, double level) {
    cmd::setControlSurfaceLevel(vessel, kElevatorTrim, level);
}

void sinkRateBands(host::Vessel& vessel, double vsi) {
    if (altitude(vessel) < kGlideBandsFloor_m) return;
    if (altitude(vessel) < kLowGlideTop_m) {
        setTrim(vessel, (-vsi - kLowGlideSink_mps) / kTrimGain);
        const double hover = vsi < -kLowHoverBrakeFrom_mps ? -vsi - kLowHoverBrakeZero_mps : 0.0;
        cmd::setThrusterGroupLevel(vessel, kHoverGroup, hover);
    } else if (altitude(vessel) < kMidGlideTop_m) {
        setTrim(vessel, (-vsi - kMidGlideSink_mps) / kTrimGain);
        const double hover = vsi < -kMidHoverBrakeFrom_mps ? -vsi - kMidHoverBrakeZero_mps : 0.0;
        cmd::setThrusterGroupLevel(vessel, kHoverGroup, hover);
    } else {
        setTrim(vessel, (-vsi - kHighGlideSink_mps) / kTrimGain);
        cmd::setThrusterGroupLevel(vessel, kHoverGroup, 0.0);
    }
}

void lowAltitudeYaw(host::Vessel& vessel, const NavSnapshot& nav) {
    if (!(altitude(vessel) < kYawBand_m)) return;
    const double level = nav.groundSpeed > kYawSlipSpeed_mps ? kYawGain * YawSlipAngle(vessel)
                                                             : -kYawGain * nav.ang_vel.y;
    cmd::setAttitudeRotLevel(vessel, kYawAxis, level);
}

void flare(host::Vessel& vessel, const NavSnapshot& nav) {
    if (nav.pitch > 0) {
        vessel.deactivateNavmode(kHorizonLevel);
    } else if (nav.pitch < 0) {
        vessel.activateNavmode(kHorizonLevel);
    }
    double targetPitch_deg = kFlareLevelPitch_deg;
    if (nav.vsi < -kFlareFastSink_mps) {
        targetPitch_deg = kFlareFastPitch_deg;
    } else if (nav.vsi < 0) {
        targetPitch_deg = kFlareSinkPitch_deg;
    }
    setTrim(vessel, targetPitch_deg - nav.pitch);
}

void mainEngineBrake(host::Vessel& vessel, const NavSnapshot& nav) {
    ensureHorizonLevel(vessel);
    if (!(nav.groundSpeed > kBrakeGroundSpeed_mps)) return;
    const double slip = kYawGain * YawSlipAngle(vessel);
    const double level =
        slip > kBrakeSlipLimit || slip < -kBrakeSlipLimit ? 0.0 : kBrakeZeroSpeed_mps - nav.groundSpeed;
    cmd::setEngineLevel(vessel, kMainEngine, level);
}

void nearGround(host::Vessel& vessel, const NavSnapshot& nav) {
    if (altitude(vessel) < kFlareBand_m) {
        flare(vessel, nav);
    } else if (altitude(vessel) < kNearGroundTop_m) {
        mainEngineBrake(vessel, nav);
    } else if (vessel.navmodeActive(kHorizonLevel)) {
        vessel.deactivateNavmode(kHorizonLevel);
    }
}

void hoverDescent(host::Vessel& vessel, double vsi) {
    if (altitude(vessel) > kHoverDescentTop_m) return;
    double level;
    if (altitude(vessel) > kHoverGentle_m) {
        level = -vsi / kHoverGentleDivisor;
    } else if (altitude(vessel) > kHoverFirm_m) {
        if (vessel.navmodeActive(kHoldAltitude)) vessel.deactivateNavmode(kHoldAltitude);
        level = -vsi / kHoverFirmDivisor;
    } else if (altitude(vessel) > kHoverFlare_m) {
        level = -vsi / kHoverFlareDivisor;
    } else {
        level = -kHoverTouchGain * vsi;
    }
    cmd::setThrusterGroupLevel(vessel, kHoverGroup, level);
}

void poweredFrame(host::Vessel& vessel, const NavSnapshot& nav) {
    cutThrust(vessel);
    sinkRateBands(vessel, nav.vsi);
    if (nav.pitch < kPoweredPitchLimit_deg) setTrim(vessel, -nav.vsi / kTrimGain);
    lowAltitudeYaw(vessel, nav);
    nearGround(vessel, nav);
    aileronLaw(vessel, nav, kAileronGain);
    hoverDescent(vessel, nav.vsi);
}

// Trims for a sink rate of a tenth of the altitude per second.
void glidingFrame(host::Vessel& vessel, const NavSnapshot& nav) {
    cutThrust(vessel);
    setTrim(vessel, (-nav.vsi - altitude(vessel) / 10) / kTrimGain);
    if (nav.pitch < kGlidingPitchLimit_deg) setTrim(vessel, -nav.vsi / kTrimGain);
    aileronLaw(vessel, nav, kAileronGain);
}

}  // namespace

// The emergency landing's sink-rate, hover and flare laws act once a frame. Entered with hover
// propellant left, its touchdown comes 13-18 % harder at 2x than at 1x, 45 % at 3x and nearly
// three times as hard at 10x; gliding without it, the same to 30x; at 100x the simulation
// diverges within 20 s in every case flown. Held at real time.
constexpr double kEmergencyLandingMaxTimeAccel = 1.0;

void runEmergencyLanding(host::Vessel& vessel) {
    limitTimeAcceleration(kEmergencyLandingMaxTimeAccel);
    const NavSnapshot nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    if (vessel.propellantMass() > kOutOfFuel_kg) {
        poweredFrame(vessel, nav);
    } else {
        glidingFrame(vessel, nav);
    }
    touchdownCheck(vessel, kTouchdown);
}

}  // namespace kst
