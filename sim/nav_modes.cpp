/*
 * Keeps the set of active navigation modes as bits and flies two of them. Each call of the laws
 * reads the vessel's motion and returns thruster overrides for horizon level and a change of the
 * hover level for hold altitude. Hold altitude differentiates the radial speed from one call to
 * the next, so the laws must run once per step, with that step's length.
 */
#include "sim/nav_modes.h"

#include <algorithm>
#include <cmath>

namespace kst::sim {
namespace {

// Mode 1 is bit 0 and mode 7 bit 6. The mode must be at least 1, since 0 would shift by a negative
// count; callers check the range first.
constexpr std::uint32_t bit(int mode) { return 1u << (mode - 1); }
constexpr std::uint32_t kExclusiveModes = 0x3F;  // modes 1-6

constexpr double kLevelRateGain = 0.04;
constexpr double kLevelStepGain = 0.2;
constexpr double kLevelOverrideCap = 0.8;
constexpr double kHoldSpeedGain = 0.1;
constexpr double kHoldSpeedCap_mps = 20.0;

double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Drives one attitude angle to zero: the target rate falls with the root of the angle.
// `turnSense` is +1 when a positive angle needs a positive rate.
void levelAxis(double angle, double rate, double acceleration, double turnSense, double step_s,
               double& positiveOverride, double& negativeOverride) {
    // Following this curve to zero takes a steady deceleration of 2 % of the available one (half
    // of kLevelRateGain), whatever the starting angle. An angle of 0.25 rad with 1 rad/s² gives a
    // target of 0.1 rad/s.
    const double targetRate = turnSense * sign(angle) * std::sqrt(kLevelRateGain * std::fabs(angle) * acceleration);
    // The level that would remove a fifth of the rate error within this step. An error of 0.1
    // rad/s at 1 rad/s² and a 0.02 s step gives 1.0, which the cap cuts to 0.8.
    const double u = kLevelStepGain * (targetRate - rate) / (acceleration * step_s);
    if (u >= 0) {
        positiveOverride += std::min(u, kLevelOverrideCap);
    } else {
        negativeOverride += std::min(-u, kLevelOverrideCap);
    }
}

void horizonLevel(const NavModeInput& in, NavModeOutput& out) {
    const Thrusters& t = *in.thrusters;
    // The acceleration is that of the group which turns the vessel back to level. The inertia
    // figures are per unit of mass, hence the product with the mass. Without torque the axis is
    // skipped, as levelAxis divides by the acceleration.
    const double pitchAccel =
        t.groupTorque(in.pitch >= 0 ? kGroupPitchDown : kGroupPitchUp, 0) / (in.pmi_m2.x() * in.mass_kg);
    if (pitchAccel > 0) {
        levelAxis(in.pitch, in.angularVelocity_radps.x(), pitchAccel, -1.0, in.step_s, out.pitchUp,
                  out.pitchDown);
    }
    const double bankAccel =
        t.groupTorque(in.bank >= 0 ? kGroupBankRight : kGroupBankLeft, 2) / (in.pmi_m2.z() * in.mass_kg);
    if (bankAccel > 0) {
        levelAxis(in.bank, in.angularVelocity_radps.z(), bankAccel, 1.0, in.step_s, out.bankRight,
                  out.bankLeft);
    }
}

// Above the ground the error is the height over the terrain under the vessel this step; the
// speed it damps stays the radial speed (host-facts.md names no other for the terrain flag).
void holdAltitude(NavModeState& state, const NavModeInput& in, NavModeOutput& out) {
    const double v = in.radialSpeed_mps;
    const double held_m = state.holdAboveGround ? in.altitude_m - in.groundElevation_m : in.altitude_m;
    // 50 m too low asks for a climb of 5 m/s; from 200 m of error on, the cap of 20 m/s holds.
    const double targetSpeed =
        std::clamp(-kHoldSpeedGain * (held_m - state.holdAltitude_m), -kHoldSpeedCap_mps, kHoldSpeedCap_mps);
    const double wantedAccel = targetSpeed - v;
    const double measuredAccel = (v - state.previousRadialSpeed_mps) / in.step_s;
    state.previousRadialSpeed_mps = v;
    const double hoverAccel = in.thrusters->groupMaxThrust(kGroupHover) / in.mass_kg;
    // Limiting the change to the step's length means the hover level moves by at most 1 per
    // second.
    out.hoverStep = std::clamp((wantedAccel - measuredAccel) / hoverAccel, -in.step_s, in.step_s);
    out.hoverStepSet = true;
}

}  // namespace

bool navModeActive(const NavModeState& state, int mode) {
    return mode >= 1 && mode <= 7 && (state.activeBits & bit(mode)) != 0;
}

void activateNavMode(NavModeState& state, int mode, double altitude_m, double radialSpeed_mps) {
    if (mode == 0) {
        state.activeBits = 0;
    } else if (mode == kNavHoldAltitude) {
        // Activating again captures the mean-radius altitude anew.
        state.activeBits |= bit(mode);
        state.holdAltitude_m = altitude_m;
        state.holdAboveGround = false;
        // Seeds the difference taken in holdAltitude, so that the first step measures no false
        // acceleration from an old speed.
        state.previousRadialSpeed_mps = radialSpeed_mps;
    } else if (mode >= 1 && mode <= 6 && !navModeActive(state, mode)) {
        // Only hold altitude survives a change among modes 1-6, besides horizon level when
        // kill-rotation is switched on. From 0x42 (modes 2 and 7) kill-rotation gives 0x43; from
        // 0x41 horizon level gives 0x42, dropping kill-rotation. A mode already active leaves the
        // bits as they are.
        std::uint32_t keep = state.activeBits & ~kExclusiveModes;
        if (mode == kNavKillRotation) keep |= state.activeBits & bit(kNavHorizonLevel);
        state.activeBits = keep | bit(mode);
    }
}

void deactivateNavMode(NavModeState& state, int mode) {
    if (mode >= 1 && mode <= 7) state.activeBits &= ~bit(mode);
}

void setHoldAltitudeTarget(NavModeState& state, double target_m, bool aboveGround) {
    state.holdAltitude_m = target_m;
    state.holdAboveGround = aboveGround;
}

NavModeOutput navModeLaws(NavModeState& state, const NavModeInput& in) {
    NavModeOutput out;
    if (navModeActive(state, kNavHorizonLevel)) horizonLevel(in, out);
    if (navModeActive(state, kNavHoldAltitude)) holdAltitude(state, in, out);
    // Kill-rotation ends itself once the total rate is below 1e-5 rad/s.
    if (navModeActive(state, kNavKillRotation) && in.angularVelocity_radps.norm() < 1e-5) {
        deactivateNavMode(state, kNavKillRotation);
    }
    return out;
}

}  // namespace kst::sim
