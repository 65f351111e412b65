/*
 * Turns thruster levels into force, torque and burnt propellant. Setters write the permanent level
 * of a group's thrusters and shift the effective level with it; overrides pile up separately. Once
 * per step, step combines both, checks the tanks, stores the effective levels that the group
 * readings average, and clears the overrides. Setters and overrides meant for a step must
 * therefore come before it.
 */
#include "sim/thrusters.h"

#include <algorithm>
#include <cmath>

namespace kst::sim {
namespace {

constexpr double kReferencePressure_Pa = 101.4e3;

double pressureFactor(const ThrusterSpec& t, double ambientPressure_Pa) {
    return 1.0 - t.pressureLoss * ambientPressure_Pa / kReferencePressure_Pa;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Torque in the host's vessel frame: the host forms it as F × r.
Vector3d hostTorque(const Vector3d& force, const Vector3d& position) { return force.cross(position); }

// Signed axis setters: the positive group takes the level, the negative one its negation.
struct SignedPair {
    int positive;
    int negative;
};
// Indexed by the axis number of the attitude setters, so the order of the entries matters.
constexpr SignedPair kRotationAxes[3] = {
    {kGroupPitchUp, kGroupPitchDown}, {kGroupYawLeft, kGroupYawRight}, {kGroupBankRight, kGroupBankLeft}};
constexpr SignedPair kLinearAxes[3] = {
    {kGroupRight, kGroupLeft}, {kGroupUp, kGroupDown}, {kGroupForward, kGroupBack}};

}  // namespace

// The spec is held by reference and must outlive this object; its thruster list must keep its
// size, as the level vectors take theirs from it here. Full torques are summed once, from vacuum
// thrust.
Thrusters::Thrusters(const VesselSpec& spec, HostGeneration generation)
    : spec_(spec),
      generation_(generation),
      permanent_(spec.thrusters.size(), 0.0),
      override_(spec.thrusters.size(), 0.0),
      effective_(spec.thrusters.size(), 0.0) {
    for (int g = 0; g < kGroupCount; ++g) {
        Vector3d torque = Vector3d::Zero();
        for (int i : spec.groups[g]) {
            const ThrusterSpec& t = spec.thrusters[i];
            torque += hostTorque(t.direction * t.maxThrust_N, t.position_m);
        }
        fullTorque_[g] = torque;
    }
}

// A setter also moves the effective level at once by the change it makes to p.
void Thrusters::setPermanent(int group, double level) {
    // The effective level is moved first because it needs the old p. With p = 0.5 and e = 0.7
    // after an override of 0.2, a level of 0.6 gives e = 0.7 + 0.6 - 0.5 = 0.8, keeping the
    // override's share. The group is not checked here; callers do that.
    for (int i : spec_.groups[group]) {
        effective_[i] = clamp01(effective_[i] + level - permanent_[i]);
        permanent_[i] = level;
    }
}

// Main engine: one signed axis, stored unclamped; a negative level runs the retro engines.
void Thrusters::setEngineLevel(int engine, double level) {
    if (engine == kGroupMain) {
        // Both groups are written on each call, so a change of sign shuts the other one down: -0.4
        // leaves main at 0 and retro at 0.4.
        setPermanent(kGroupMain, level >= 0 ? level : 0.0);
        setPermanent(kGroupRetro, level >= 0 ? 0.0 : -level);
    } else if (validGroup(engine)) {
        setPermanent(engine, clamp01(level));
    }
}

// Steps the engine's own group only, as any increment: it never gives or clears retro.
void Thrusters::incEngineLevel(int engine, double delta) { incGroupLevel(engine, delta); }

void Thrusters::setGroupLevel(int group, double level) {
    if (validGroup(group)) setPermanent(group, clamp01(level));
}

void Thrusters::incGroupLevel(int group, double delta) {
    if (!validGroup(group)) return;
    const bool limited = generation_ == HostGeneration::Host2024;
    for (int i : spec_.groups[group]) {
        const double sum = permanent_[i] + delta;
        // Without the limit, p = 1.0 raised three times by 0.1 becomes 1.3; one step back down
        // gives 1.2, which the next step still clamps to full thrust. With it, p stays at 1.0 and
        // the first step down counts.
        const double level = limited ? clamp01(sum) : sum;
        effective_[i] = clamp01(effective_[i] + level - permanent_[i]);
        permanent_[i] = level;
    }
}

// The opposite group is zeroed first, so a thruster in both groups ends with the new level. A
// level of -0.3 on axis 0 clears pitch up and sets pitch down to 0.3. The magnitude is stored
// unclamped.
void Thrusters::setAttitudeRotLevel(int axis, double level) {
    if (axis < 0 || axis > 2) return;
    const SignedPair pair = kRotationAxes[axis];
    setPermanent(level >= 0 ? pair.negative : pair.positive, 0.0);
    setPermanent(level >= 0 ? pair.positive : pair.negative, std::fabs(level));
}

void Thrusters::setAttitudeLinLevel(int axis, double level) {
    if (axis < 0 || axis > 2) return;
    const SignedPair pair = kLinearAxes[axis];
    setPermanent(level >= 0 ? pair.negative : pair.positive, 0.0);
    setPermanent(level >= 0 ? pair.positive : pair.negative, std::fabs(level));
}

// Adds up over several calls and shows in the effective level only once step runs. The group must
// be valid.
void Thrusters::addOverride(int group, double level) {
    for (int i : spec_.groups[group]) override_[i] += level;
}

double Thrusters::engineLevel(int engine) const { return groupLevel(engine); }

double Thrusters::groupLevel(int group) const {
    // An empty group reads 0, which also avoids dividing by its size.
    if (!validGroup(group) || spec_.groups[group].empty()) return 0.0;
    double sum = 0.0;
    for (int i : spec_.groups[group]) sum += effective_[i];
    return sum / static_cast<double>(spec_.groups[group].size());
}

double Thrusters::groupPermanent(int group) const {
    if (!validGroup(group) || spec_.groups[group].empty()) return 0.0;
    double sum = 0.0;
    for (int i : spec_.groups[group]) sum += permanent_[i];
    return sum / static_cast<double>(spec_.groups[group].size());
}

// Works from p and the pending overrides, since the stored effective levels do not yet include
// overrides added after the last step. Tanks are not looked at, so step may still give no thrust.
bool Thrusters::anyEffective() const {
    for (std::size_t i = 0; i < permanent_.size(); ++i) {
        if (clamp01(permanent_[i] + override_[i]) > 0.0) return true;
    }
    return false;
}

double Thrusters::groupTorque(int group, int axis) const { return std::fabs(fullTorque_[group][axis]); }

double Thrusters::groupMaxThrust(int group) const {
    double sum = 0.0;
    for (int i : spec_.groups[group]) sum += spec_.thrusters[i].maxThrust_N;
    return sum;
}

double Thrusters::maxThrustAt(int thruster, double ambientPressure_Pa) const {
    const ThrusterSpec& t = spec_.thrusters[thruster];
    return t.maxThrust_N * pressureFactor(t, ambientPressure_Pa);
}

// in.tankMass_kg must be set and hold an entry for each tank index the thrusters use, and those
// indices must be below kMaxTanks. The masses are only read; what was burnt is returned.
ThrustOutput Thrusters::step(const ThrustInput& in) {
    // The sums in locals, not in the returned object: they stay in registers.
    Vector3d force_N = Vector3d::Zero(), torque_Nm = Vector3d::Zero();
    std::array<double, kMaxTanks> burnt_kg{};
    bool anyThrust = false;
    const double* tanks = in.tankMass_kg->data();
    // The arrays held in locals: the stores below would otherwise reload them every turn.
    const ThrusterSpec* specs = spec_.thrusters.data();
    double* permanent = permanent_.data();
    double* override = override_.data();
    double* effective = effective_.data();
    const std::size_t count = permanent_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ThrusterSpec& t = specs[i];
        double e = clamp01(permanent[i] + override[i]);
        // Cleared before the tank check, so an override on a dry tank does not linger into a later
        // step.
        override[i] = 0.0;
        if (tanks[t.tank] <= 0.0) {
            e = 0.0;
            // With p gone too, a refilled tank does not relight the engine; a setter has to raise
            // the level again.
            permanent[i] = 0.0;
        }
        effective[i] = e;
        if (e <= 0.0) continue;
        anyThrust = true;
        const double vacuumThrust = e * t.maxThrust_N;
        const double thrust = vacuumThrust * pressureFactor(t, in.ambientPressure_Pa);
        const Vector3d force = t.direction * thrust;
        force_N += force;
        torque_Nm += hostTorque(force, t.position_m);
        // Flow follows the vacuum thrust, as air pressure lowers the thrust but not the propellant
        // used: 1000 N at 4000 m/s over 0.1 s burns 0.025 kg at any pressure.
        burnt_kg[t.tank] += vacuumThrust / t.exhaustVelocity_mps * in.step_s;
    }
    return {force_N, torque_Nm, burnt_kg, anyThrust};
}

// A shorter list leaves the remaining thrusters as they were and surplus entries are ignored. p is
// taken unclamped, so a stored 1.3 comes back as 1.3 with an effective level of 1.
void Thrusters::restoreStoredLevels(const std::vector<double>& levels) {
    for (std::size_t i = 0; i < permanent_.size() && i < levels.size(); ++i) {
        permanent_[i] = levels[i];
        effective_[i] = clamp01(levels[i]);
    }
}

}  // namespace kst::sim
