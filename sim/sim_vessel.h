// A simulated vessel: the host's vessel interface over the physics models, and the step
// that advances it by one frame.
#pragma once

#include <array>
#include <limits>
#include <vector>

#include "host/host.h"
#include "sim/aerodynamics.h"
#include "sim/atmosphere.h"
#include "sim/control_surfaces.h"
#include "sim/flight_state.h"
#include "sim/nav_modes.h"
#include "sim/rigid_body.h"
#include "sim/substeps.h"
#include "sim/terrain.h"
#include "sim/thrusters.h"
#include "sim/vessel_config.h"

namespace kst::sim {

// Where a vessel starts: standing on the ground, or in flight with an air-relative speed
// along its heading.
struct StartState {
    double longitude = 0.0;  // radians
    double latitude = 0.0;
    double heading = 0.0;    // radians, clockwise from north
    bool landed = true;
    double altitude_m = 0.0;  // in flight: above the ground
    double airspeed_mps = 0.0;
    double climbRate_mps = 0.0;
    double pitch = 0.0;  // radians, nose up
    double bank = 0.0;   // radians, left wing down
    // The gear and the retro covers: where each stands (0 up or closed .. 1 down or open)
    // and where its lever is, so a scenario may start them part way or moving.
    double gearPosition = 1.0;
    bool gearLeverDown = true;
    double retroCoverPosition = 0.0;  // closed, as most scenarios of the host start
    bool retroCoverLeverOpen = false;
    // A saved flight resumed (a scenario's RPOS, RVEL, AROT and VROT): the body's state in the
    // inertial frame of simulation time 0, in place of the place and speed above.
    bool resumesBody = false;
    RigidBodyState body;
    std::vector<double> thrusterLevels;  // each thruster's stored level (THLEVEL); empty: all 0
};

// The host a vessel flies in: the ground under it and the generation of the host's rules.
struct VesselWorld {
    const Terrain* terrain = nullptr;  // not owned; none: the mean-radius sphere
    HostGeneration host = HostGeneration::Host2016;
};

class SimVessel final : public host::Vessel {
public:
    SimVessel(const VesselSpec& spec, const StartState& start, double simTime_s, const VesselWorld& world = {});
    SimVessel(const SimVessel&) = delete;
    SimVessel& operator=(const SimVessel&) = delete;

    // One frame of physics from `simTime_s` over `step_s`: navigation modes, thrust from the
    // current levels, control-surface motion, aerodynamics, integration, propellant use and
    // the ground.
    void step(double simTime_s, double step_s);

    const FlightState& flight() const { return flight_; }
    const RigidBodyState& body() const { return body_; }
    bool landed() const { return landed_; }
    const VesselSpec& spec() const { return spec_; }
    // Every tank filled to its capacity, as the host's pad touchdown refuels with
    // "Auto-refuel on pad" on.
    void refuel();
    const std::vector<double>& tankMasses_kg() const { return tanks_kg_; }
    const std::vector<double>& storedThrusterLevels() const { return thrusters_.storedLevels(); }

    // The pilot's levers, which the module does not reach.
    void setGearLever(bool down) { gearLeverDown_ = down; }
    void setRetroCoverLever(bool open) { retroCoverLeverOpen_ = open; }
    bool gearLeverDown() const { return gearLeverDown_; }
    bool retroCoverLeverOpen() const { return retroCoverLeverOpen_; }
    double gearPosition() const { return gear_; }          // 0 up .. 1 down
    double retroCoverPosition() const { return covers_; }  // 0 closed .. 1 open
    bool gearFullyDown() const { return gear_ >= 1.0; }
    // The ground under the vessel above the mean radius.
    double terrainElevation_m() const { return ground_m_; }
    HostGeneration hostGeneration() const { return thrusters_.generation(); }

    // host::Vessel queries
    double heightAboveGround() const override { return flight_.altitude_m - ground_m_; }
    double airspeed() const override { return flight_.airspeed_mps; }
    host::Vec3 horizonAirspeed() const override;
    host::Vec3 angularVelocity() const override;
    double pitch() const override { return flight_.pitch; }
    double bank() const override { return flight_.bank; }
    double angleOfAttack() const override { return flight_.angleOfAttack; }
    double slipAngle() const override { return flight_.slipAngle; }
    host::Vec3 relativePosition(host::ObjectHandle object) const override;
    double apoapsisDistance() const override { return flight_.apoapsis_m; }
    double periapsisDistance() const override { return flight_.periapsis_m; }
    double propellantMass() const override;
    double maxFuelMass() const override { return spec_.tanks[0].capacity_kg; }
    double propellantFlowRate() const override { return flowRate_kgps_; }
    bool groundContact() const override { return landed_ || contact_; }
    bool navmodeActive(int mode) const override { return navModeActive(nav_, mode); }
    const NavModeState& navModes() const { return nav_; }
    int navReceiverChannel(int receiver) const override;
    double engineLevel(int engine) const override { return thrusters_.engineLevel(engine); }
    double thrusterGroupLevel(int group) const override { return thrusters_.groupLevel(group); }
    double controlSurfaceLevel(int surface) const override;
    double mass() const override;
    host::Vec3 weight() const override;
    int groupThrusterCount(int group) const override;
    double groupThrusterMaxThrust(int group, int index) const override;
    host::Vec3 groupThrusterDirection(int group, int index) const override;
    double groupThrusterPropellant(int group, int index) const override;
    void touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const override;

    // host::Vessel controls
    void setEngineLevel(int engine, double level) override { thrusters_.setEngineLevel(engine, level); }
    void incEngineLevel(int engine, double delta) override { thrusters_.incEngineLevel(engine, delta); }
    void setThrusterGroupLevel(int group, double level) override { thrusters_.setGroupLevel(group, level); }
    void incThrusterGroupLevel(int group, double delta) override { thrusters_.incGroupLevel(group, delta); }
    void setControlSurfaceLevel(int surface, double level) override;
    void setAttitudeRotLevel(int axis, double level) override { thrusters_.setAttitudeRotLevel(axis, level); }
    void setAttitudeLinLevel(int axis, double level) override { thrusters_.setAttitudeLinLevel(axis, level); }
    void activateNavmode(int mode) override;
    void deactivateNavmode(int mode) override { deactivateNavMode(nav_, mode); }
    void setHoverHoldAltitude(double target_m, bool aboveGround) override {
        setHoldAltitudeTarget(nav_, target_m, aboveGround);
    }
    void setNavReceiver(int receiver, int channel) override;

    // Object positions for relativePosition: the host registers a resolver for its handles.
    using PositionOf = bool (*)(const void* context, host::ObjectHandle object, double simTime_s,
                                Vector3d* inertialPosition);
    void setPositionResolver(PositionOf resolver, const void* context);

private:
    void propagate(const ThrustOutput& thrust, const AtmosphereOutput& frameAir, double step_s);
    AeroInput aeroInput(const AtmosphereOutput& air, double step_s) const;
    AeroInput aeroInput(double step_s) const;
    void applyNavModes(double step_s);
    void holdOnGround(double simTime_s);
    void leaveGround(double simTime_s);
    void settleIfAtRest(bool thrusting, double simTime_s);
    void burn(const ThrustOutput& thrust);
    void moveLevers(double step_s);
    const std::vector<TouchdownPointSpec>& activeTouchdownPoints() const;
    double activeTouchdownReach_m() const;
    struct StepPlan {
        double step_s = std::numeric_limits<double>::quiet_NaN();  // the frame's, that the rest is for
        SubSteps subSteps;
        int groundSplits = 1;      // of each sub-step near the ground
        double groundStep_s = 0.0;  // subSteps.step_s / groundSplits
    };
    const StepPlan& stepPlan(double step_s);
    int groupThruster(int group, int index) const;  // -1: none
    void refreshFlightState(double simTime_s);
    double groundUnder(const Vector3d& earthFixed) const;

    VesselSpec spec_;
    const Terrain* terrain_ = nullptr;
    Thrusters thrusters_;
    ControlSurfaceLevels surfaces_;
    NavModeState nav_;
    std::vector<double> tanks_kg_;
    RigidBodyState body_;
    FlightState flight_;
    double simTime_s_ = 0.0;
    bool landed_ = false;
    bool contact_ = false;
    Vector3d groundPosition_ = Vector3d::Zero();       // Earth-fixed, while landed
    Eigen::Quaterniond groundAttitude_ = Eigen::Quaterniond::Identity();
    Vector3d frozenAngularVelocity_ = Vector3d::Zero();
    double flowRate_kgps_ = 0.0;
    bool gearLeverDown_ = true;
    bool retroCoverLeverOpen_ = false;
    double gear_ = 1.0;
    double covers_ = 0.0;
    double groundReach_m_ = 0.0;  // below this height a touchdown point may reach the ground
    // Each list's longest arm (touchdownReach_m), for the gear's first look.
    double touchdownReach_m_ = 0.0;
    double touchdownReachGearUp_m_ = 0.0;
    StepPlan stepPlan_;
    double ground_m_ = 0.0;       // the terrain's elevation under the vessel
    std::array<int, 8> navReceivers_{};
    PositionOf positionOf_ = nullptr;
    const void* positionContext_ = nullptr;
};

}  // namespace kst::sim
