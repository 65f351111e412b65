// Thruster levels with the host's rules, and the thrust they give.
//
// Each thruster has a permanent level p (as the setters leave it, possibly outside 0..1),
// a one-step override o (from navigation modes) and an effective level e. Every step
// e = clamp(p + o, 0, 1), thrust = e × max thrust while its tank holds propellant (else
// e = p = 0), then o = 0. A group reading is the mean e of its members.
#pragma once

#include <array>
#include <vector>

#include "sim/vessel_config.h"

namespace kst::sim {

constexpr int kMaxTanks = 4;

// The host's two generations differ in one rule of the levels: from the 2024 release on, an
// increment limits the stored level p to 0..1; Orbiter 2016 and every earlier build add the
// increment without limit, so steps sent at full or at zero pile up unseen in p and must be
// undone before e moves again.
enum class HostGeneration { Host2016, Host2024 };

struct ThrustInput {
    double ambientPressure_Pa = 0.0;
    double step_s = 0.0;
    const std::vector<double>* tankMass_kg = nullptr;
};

struct ThrustOutput {
    Vector3d force_N = Vector3d::Zero();   // host vessel frame
    Vector3d torque_Nm = Vector3d::Zero(); // host vessel frame, F × r as the host forms it
    std::array<double, kMaxTanks> burnt_kg{};
    bool anyThrust = false;
};

class Thrusters {
public:
    explicit Thrusters(const VesselSpec& spec, HostGeneration generation = HostGeneration::Host2016);
    HostGeneration generation() const { return generation_; }

    // Setters of the host's vessel interface.
    void setEngineLevel(int engine, double level);
    void incEngineLevel(int engine, double delta);
    void setGroupLevel(int group, double level);
    void incGroupLevel(int group, double delta);
    void setAttitudeRotLevel(int axis, double level);
    void setAttitudeLinLevel(int axis, double level);
    void addOverride(int group, double level);  // one step, for navigation modes

    double engineLevel(int engine) const;
    double groupLevel(int group) const;
    double groupPermanent(int group) const;  // mean p of the group's members
    bool anyEffective() const;                // would any thruster fire this step
    // Angular acceleration magnitude about `axis` (0 x, 1 y, 2 z) the group gives at full
    // thrust: |Σ F × r| / (PMI × mass).
    double groupTorque(int group, int axis) const;
    double groupMaxThrust(int group) const;
    // Full thrust of a thruster (an index into the vessel's list) in air of this pressure.
    double maxThrustAt(int thruster, double ambientPressure_Pa) const;

    // Each thruster's stored level p, as a scenario's THLEVEL line keeps it, and a load of
    // them: the effective level follows at once (clamped), as the host's setters move it.
    const std::vector<double>& storedLevels() const { return permanent_; }
    void restoreStoredLevels(const std::vector<double>& levels);

    ThrustOutput step(const ThrustInput& in);

private:
    void setPermanent(int group, double level);
    static bool validGroup(int group) { return group >= 0 && group < kGroupCount; }

    const VesselSpec& spec_;
    HostGeneration generation_;
    std::vector<double> permanent_;
    std::vector<double> override_;
    std::vector<double> effective_;
    std::array<Vector3d, kGroupCount> fullTorque_;
};

}  // namespace kst::sim
