// The host's own navigation modes. Modes 1-6 exclude each other, except that kill-rotation
// (1) may run with horizon level (2); hold altitude (7) is independent. Only the laws of
// horizon level and hold altitude are flown; the other modes are kept as states.
#pragma once

#include <cstdint>

#include "sim/thrusters.h"

namespace kst::sim {

constexpr int kNavKillRotation = 1;
constexpr int kNavHorizonLevel = 2;
constexpr int kNavHoldAltitude = 7;

struct NavModeState {
    std::uint32_t activeBits = 0;
    double holdAltitude_m = 0.0;
    bool holdAboveGround = false;  // the target is a height above the ground, not the mean radius
    double previousRadialSpeed_mps = 0.0;
};

struct NavModeInput {
    double pitch = 0.0;
    double bank = 0.0;
    Vector3d angularVelocity_radps = Vector3d::Zero();  // host sense
    double altitude_m = 0.0;          // above the mean radius
    double groundElevation_m = 0.0;   // of the terrain under the vessel
    double radialSpeed_mps = 0.0;
    double mass_kg = 0.0;
    Vector3d pmi_m2 = Vector3d::Ones();
    double step_s = 0.0;
    const Thrusters* thrusters = nullptr;
};

// One-step overrides (levels added to the groups' p for this step) and the hover step that
// hold altitude makes on the hover group's permanent level.
struct NavModeOutput {
    double pitchUp = 0.0;
    double pitchDown = 0.0;
    double bankRight = 0.0;
    double bankLeft = 0.0;
    double hoverStep = 0.0;
    bool hoverStepSet = false;
};

bool navModeActive(const NavModeState& state, int mode);
void activateNavMode(NavModeState& state, int mode, double altitude_m, double radialSpeed_mps);
void deactivateNavMode(NavModeState& state, int mode);
// Hold altitude's target, above the ground or the mean radius; it neither switches the mode on
// nor off. Activating the mode afterwards captures the mean-radius altitude again.
void setHoldAltitudeTarget(NavModeState& state, double target_m, bool aboveGround);

NavModeOutput navModeLaws(NavModeState& state, const NavModeInput& in);

}  // namespace kst::sim
