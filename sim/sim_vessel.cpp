#include "sim/sim_vessel.h"

#include <algorithm>
#include <cmath>

#include "sim/aerodynamics.h"
#include "sim/atmosphere.h"
#include "sim/earth.h"
#include "sim/frames.h"
#include "sim/gear.h"
#include "sim/gravity.h"
#include "sim/levers.h"
#include "sim/substeps.h"

namespace kst::sim {
namespace {

constexpr int kNavChannels = 640;
// A vessel on its gear counts as at rest, and is held fixed to the ground, below these.
constexpr double kRestSpeed_mps = 0.05;
constexpr double kRestRate_radps = 0.01;
// The gear's spring, damper and friction are integrated in steps of at most this, and in no
// fewer than four to a frame: at longer steps the friction law overshoots and a parked vessel
// creeps.
constexpr double kGroundStep_s = 1.0 / 240.0;
constexpr int kMinGroundSplits = 4;

int groundSplits(double step_s) {
    return std::max(kMinGroundSplits, static_cast<int>(std::ceil(step_s / kGroundStep_s - 1e-9)));
}

Eigen::Quaterniond rotationAboutPole(double angle) {
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Vector3d::UnitZ()));
}

// Level attitude with the nose on `heading`, as a body (z aft) to frame rotation.
Eigen::Quaterniond levelAttitude(const Vector3d& position, double heading) {
    const HorizonAxes axes = horizonAxes(position);
    const Vector3d nose = std::cos(heading) * axes.north + std::sin(heading) * axes.east;
    Eigen::Matrix3d columns;
    columns.col(0) = nose.cross(axes.up);  // right
    columns.col(1) = axes.up;
    columns.col(2) = -nose;                // aft
    return Eigen::Quaterniond(columns).normalized();
}

// Height of the centre above the ground of a level vessel resting on its lowest point.
double restingHeight(const std::vector<TouchdownPointSpec>& points) {
    double lowest = 0.0;
    for (const TouchdownPointSpec& p : points) lowest = std::min(lowest, p.position_m.y());
    return -lowest;
}

}  // namespace

SimVessel::SimVessel(const VesselSpec& spec, const StartState& start, double simTime_s, const VesselWorld& world)
    : spec_(spec),
      terrain_(world.terrain),
      thrusters_(spec_, world.host),
      simTime_s_(simTime_s),
      landed_(start.landed),
      gearLeverDown_(start.gearLeverDown),
      retroCoverLeverOpen_(start.retroCoverLeverOpen),
      gear_(std::clamp(start.gearPosition, 0.0, 1.0)),
      covers_(std::clamp(start.retroCoverPosition, 0.0, 1.0)) {
    for (const TankSpec& t : spec_.tanks) tanks_kg_.push_back(t.initial_kg);
    for (const auto* points : {&spec_.touchdownPoints, &spec_.touchdownPointsGearUp}) {
        for (const TouchdownPointSpec& p : *points) {
            groundReach_m_ = std::max(groundReach_m_, p.position_m.norm() + 1.0);
        }
    }
    touchdownReach_m_ = touchdownReach_m(spec_.touchdownPoints);
    touchdownReachGearUp_m_ = touchdownReach_m(spec_.touchdownPointsGearUp);
    const double height = start.landed ? restingHeight(activeTouchdownPoints()) : start.altitude_m;
    const double ground = groundUnder(surfacePoint(start.longitude, start.latitude, kEarthRadius_m));
    const Vector3d fixed = surfacePoint(start.longitude, start.latitude, kEarthRadius_m + ground + height);
    // Pitch about the right axis, then bank about the nose (z aft, so +bank turns about +z).
    const Eigen::Quaterniond fixedAttitude =
        levelAttitude(fixed, start.heading) * Eigen::AngleAxisd(start.pitch, Vector3d::UnitX()) *
        Eigen::AngleAxisd(start.bank, Vector3d::UnitZ());
    if (landed_) {
        groundPosition_ = fixed;
        groundAttitude_ = fixedAttitude;
        contact_ = true;
        holdOnGround(simTime_s);
    } else if (start.resumesBody) {
        body_ = start.body;
    } else {
        body_.position_m = earthFixedToInertial(fixed, simTime_s);
        body_.attitude = rotationAboutPole(earthAngle(simTime_s)) * fixedAttitude;
        const HorizonAxes axes = horizonAxes(body_.position_m);
        const Vector3d nose = body_.attitude * Vector3d(0, 0, -1);
        body_.velocity_mps = surfaceVelocity(body_.position_m) + start.airspeed_mps * nose +
                             start.climbRate_mps * axes.up;
    }
    thrusters_.restoreStoredLevels(start.thrusterLevels);
    refreshFlightState(simTime_s);
}

void SimVessel::refuel() {
    for (std::size_t i = 0; i < tanks_kg_.size(); ++i) tanks_kg_[i] = spec_.tanks[i].capacity_kg;
}

double SimVessel::mass() const {
    double m = spec_.emptyMass_kg;
    for (double t : tanks_kg_) m += t;
    return m;
}

double SimVessel::propellantMass() const {
    double m = 0.0;
    for (double t : tanks_kg_) m += t;
    return m;
}

void SimVessel::step(double simTime_s, double step_s) {
    const AtmosphereOutput air = atmosphere({flight_.altitude_m});
    applyNavModes(step_s);
    moveLevers(step_s);
    const ThrustOutput thrust = thrusters_.step({air.pressure_Pa, step_s, &tanks_kg_});
    moveControlSurfaces(surfaces_, {step_s});
    const double propellantBefore = propellantMass();

    // A landed vessel stays fixed to the ground until some thruster fires.
    if (landed_ && !thrust.anyThrust) {
        holdOnGround(simTime_s + step_s);
    } else {
        if (landed_) leaveGround(simTime_s);
        propagate(thrust, air, step_s);
        burn(thrust);
        contact_ = gear({&body_, &activeTouchdownPoints(), kEarthRadius_m + ground_m_, activeTouchdownReach_m()}).contact;
        settleIfAtRest(thrust.anyThrust, simTime_s + step_s);
    }
    flowRate_kgps_ = (propellantBefore - propellantMass()) / step_s;
    refreshFlightState(simTime_s + step_s);
}

// The frame's step in the host's sub-steps: the thrust of the frame is held over them in the
// vessel's frame; the aerodynamic loads are taken afresh at the start of each, gravity and the
// ground at every stage of the integrator.
void SimVessel::propagate(const ThrustOutput& thrust, const AtmosphereOutput& frameAir, double step_s) {
    const StepPlan& plan = stepPlan(step_s);
    // Over one frame the ground is level at its height under the vessel: the slopes are
    // gentle enough that a vessel's length makes no difference worth the cost.
    const double groundRadius_m = kEarthRadius_m + ground_m_;
    for (int i = 0; i < plan.subSteps.count; ++i) {
        const AeroInput aeroIn = i == 0 ? aeroInput(frameAir, plan.subSteps.step_s) : aeroInput(plan.subSteps.step_s);
        const AeroOutput aero = aerodynamics(spec_, aeroIn);
        // Near the ground the stiff gear and its friction need short steps, whatever the frame's.
        const bool nearGround = body_.position_m.norm() - groundRadius_m < groundReach_m_;
        const int splits = nearGround ? plan.groundSplits : 1;
        const RigidBodyInput loads{mirrorZ(thrust.force_N + aero.force_N), mirrorZ(thrust.torque_Nm + aero.torque_Nm),
                                   mass(), spec_.pmi_m2 * mass(), nearGround ? plan.groundStep_s : plan.subSteps.step_s,
                                   &activeTouchdownPoints(),
                                   activeTouchdownReach_m(), groundRadius_m, plan.subSteps.rungeKuttaOrder};
        for (int k = 0; k < splits; ++k) body_ = integrate(body_, loads);
    }
}

// A frame's step and its cut are worked out again only when the step changes: at a steady
// frame rate and time acceleration every frame has the same.
const SimVessel::StepPlan& SimVessel::stepPlan(double step_s) {
    if (step_s != stepPlan_.step_s) {
        stepPlan_.step_s = step_s;
        stepPlan_.subSteps = hostSubSteps(step_s);
        stepPlan_.groundSplits = groundSplits(stepPlan_.subSteps.step_s);
        stepPlan_.groundStep_s = stepPlan_.subSteps.step_s / stepPlan_.groundSplits;
    }
    return stepPlan_;
}

// The loads of the frame's start, from the state the vessel reported there.
AeroInput SimVessel::aeroInput(const AtmosphereOutput& air, double step_s) const {
    return {flight_.airVelocityBody_mps, flight_.angularVelocity_radps, air.density_kgpm3, air.speedOfSound_mps,
            mass(), step_s, &surfaces_, gear_, covers_, flight_.angleOfAttack, flight_.slipAngle};
}

AeroInput SimVessel::aeroInput(double step_s) const {
    const AtmosphereOutput air = atmosphere({body_.position_m.norm() - kEarthRadius_m});
    const Vector3d airVelocity = body_.velocity_mps - surfaceVelocity(body_.position_m);
    return {mirrorZ(body_.attitude.conjugate() * airVelocity), mirrorZ(body_.angularVelocity_radps),
            air.density_kgpm3, air.speedOfSound_mps, mass(), step_s, &surfaces_, gear_, covers_};
}

void SimVessel::applyNavModes(double step_s) {
    const NavModeOutput out =
        navModeLaws(nav_, {flight_.pitch, flight_.bank, flight_.angularVelocity_radps, flight_.altitude_m, ground_m_,
                           flight_.radialSpeed_mps, mass(), spec_.pmi_m2, step_s, &thrusters_});
    if (out.pitchUp != 0.0) thrusters_.addOverride(kGroupPitchUp, out.pitchUp);
    if (out.pitchDown != 0.0) thrusters_.addOverride(kGroupPitchDown, out.pitchDown);
    if (out.bankRight != 0.0) thrusters_.addOverride(kGroupBankRight, out.bankRight);
    if (out.bankLeft != 0.0) thrusters_.addOverride(kGroupBankLeft, out.bankLeft);
    if (out.hoverStepSet) thrusters_.incGroupLevel(kGroupHover, out.hoverStep);
}

void SimVessel::holdOnGround(double simTime_s) {
    body_.position_m = earthFixedToInertial(groundPosition_, simTime_s);
    body_.attitude = rotationAboutPole(earthAngle(simTime_s)) * groundAttitude_;
    body_.velocity_mps = surfaceVelocity(body_.position_m);
    body_.angularVelocity_radps.setZero();
}

// The angular rate restarts from zero when the vessel leaves the ground.
void SimVessel::leaveGround(double simTime_s) {
    holdOnGround(simTime_s);
    landed_ = false;
    frozenAngularVelocity_.setZero();
}

void SimVessel::settleIfAtRest(bool thrusting, double simTime_s) {
    if (!contact_ || thrusting) return;
    const Vector3d relative = body_.velocity_mps - surfaceVelocity(body_.position_m);
    if (relative.norm() >= kRestSpeed_mps || body_.angularVelocity_radps.norm() >= kRestRate_radps) return;
    const double angle = earthAngle(simTime_s);
    landed_ = true;
    groundPosition_ = inertialToEarthFixed(body_.position_m, simTime_s);
    groundAttitude_ = rotationAboutPole(-angle) * body_.attitude;
    frozenAngularVelocity_ = mirrorZ(body_.angularVelocity_radps);
    body_.velocity_mps = surfaceVelocity(body_.position_m);
    body_.angularVelocity_radps.setZero();
}

// The retro engines fire only with their covers fully open: otherwise their level is zeroed,
// as the host's vessel does, before the thrust of this step is formed.
void SimVessel::moveLevers(double step_s) {
    gear_ = moveLever({gear_, gearLeverDown_, step_s, &spec_.gearLever}).position;
    const LeverOutput covers = moveLever({covers_, retroCoverLeverOpen_, step_s, &spec_.retroCoverLever});
    covers_ = covers.position;
    if (!covers.fullyDeployed && thrusters_.groupPermanent(kGroupRetro) != 0.0) {
        thrusters_.setGroupLevel(kGroupRetro, 0.0);
    }
}

// The hull touches the ground where the gear would, unless the gear is fully down.
const std::vector<TouchdownPointSpec>& SimVessel::activeTouchdownPoints() const {
    return gearFullyDown() ? spec_.touchdownPoints : spec_.touchdownPointsGearUp;
}

double SimVessel::activeTouchdownReach_m() const {
    return gearFullyDown() ? touchdownReach_m_ : touchdownReachGearUp_m_;
}

void SimVessel::burn(const ThrustOutput& thrust) {
    for (std::size_t i = 0; i < tanks_kg_.size() && i < thrust.burnt_kg.size(); ++i) {
        tanks_kg_[i] = std::max(0.0, tanks_kg_[i] - thrust.burnt_kg[i]);
    }
}

double SimVessel::groundUnder(const Vector3d& earthFixed) const {
    if (terrain_ == nullptr || terrain_->flat()) return 0.0;
    const double longitude = std::atan2(earthFixed.y(), earthFixed.x());
    const double latitude = std::asin(std::clamp(earthFixed.z() / earthFixed.norm(), -1.0, 1.0));
    return terrain_->elevation_m(longitude, latitude);
}

void SimVessel::refreshFlightState(double simTime_s) {
    simTime_s_ = simTime_s;
    flight_ = flightState({&body_, simTime_s, landed_, flight_.apoapsis_m});
    if (terrain_ != nullptr && !terrain_->flat()) {
        ground_m_ = terrain_->beyondEveryPlateau(flight_.earthFixed_m, flight_.radius_m)
                        ? 0.0
                        : terrain_->elevation_m(flight_.longitude, flight_.latitude);
    }
    // While landed the host does not update the angular rate.
    if (landed_) flight_.angularVelocity_radps = frozenAngularVelocity_;
}

host::Vec3 SimVessel::weight() const {
    const Vector3d pull = gravity({body_.position_m}).acceleration_mps2 * mass();
    return toHost(mirrorZ(body_.attitude.conjugate() * pull));
}

int SimVessel::groupThruster(int group, int index) const {
    if (group < 0 || group >= kGroupCount) return -1;
    const std::vector<int>& members = spec_.groups[group];
    if (index < 0 || index >= static_cast<int>(members.size())) return -1;
    return members[index];
}

int SimVessel::groupThrusterCount(int group) const {
    return group < 0 || group >= kGroupCount ? 0 : static_cast<int>(spec_.groups[group].size());
}

double SimVessel::groupThrusterMaxThrust(int group, int index) const {
    const int thruster = groupThruster(group, index);
    return thruster < 0 ? 0.0 : thrusters_.maxThrustAt(thruster, atmosphere({flight_.altitude_m}).pressure_Pa);
}

host::Vec3 SimVessel::groupThrusterDirection(int group, int index) const {
    const int thruster = groupThruster(group, index);
    return thruster < 0 ? host::Vec3{} : toHost(spec_.thrusters[thruster].direction);
}

double SimVessel::groupThrusterPropellant(int group, int index) const {
    const int thruster = groupThruster(group, index);
    return thruster < 0 ? 0.0 : tanks_kg_[spec_.thrusters[thruster].tank];
}

// As the host's stock vessel does: the wheels' points while the gear is fully down, the
// hull's otherwise. A list of fewer than three (a vessel file's) answers zeros for the rest.
void SimVessel::touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const {
    const std::vector<TouchdownPointSpec>& points = activeTouchdownPoints();
    host::Vec3* out[] = {&first, &second, &third};
    for (std::size_t i = 0; i < 3; ++i) {
        *out[i] = i < points.size() ? toHost(points[i].position_m) : host::Vec3{};
    }
}

host::Vec3 SimVessel::horizonAirspeed() const { return toHost(flight_.horizonAirspeed_mps); }
host::Vec3 SimVessel::angularVelocity() const { return toHost(flight_.angularVelocity_radps); }

// In the host's global frame: left-handed, y along Earth's axis (the simulated host's
// frame has no obliquity).
host::Vec3 SimVessel::relativePosition(host::ObjectHandle object) const {
    Vector3d other = Vector3d::Zero();
    if (positionOf_ != nullptr) positionOf_(positionContext_, object, simTime_s_, &other);
    const Vector3d d = body_.position_m - other;
    return {d.x(), d.z(), d.y()};
}

int SimVessel::navReceiverChannel(int receiver) const {
    if (receiver < 0 || receiver >= spec_.navReceivers) return 0;
    return navReceivers_[static_cast<std::size_t>(receiver)];
}

void SimVessel::setNavReceiver(int receiver, int channel) {
    if (receiver < 0 || receiver >= spec_.navReceivers || receiver >= static_cast<int>(navReceivers_.size())) return;
    if (channel < 0 || channel >= kNavChannels) return;
    navReceivers_[static_cast<std::size_t>(receiver)] = channel;
}

// A vessel without a speed brake has no surface 3: commands to it do nothing.
void SimVessel::setControlSurfaceLevel(int surface, double level) {
    if (surface == kSurfaceSpeedBrake && !hasSpeedBrake(spec_)) return;
    setSurfaceTarget(surfaces_, surface, level);
}

double SimVessel::controlSurfaceLevel(int surface) const {
    if (surface < 0 || surface >= kSurfaceTypes) return 0.0;
    return surfaces_.level[static_cast<std::size_t>(surface)];
}

void SimVessel::activateNavmode(int mode) {
    activateNavMode(nav_, mode, flight_.altitude_m, flight_.radialSpeed_mps);
}

void SimVessel::setPositionResolver(PositionOf resolver, const void* context) {
    positionOf_ = resolver;
    positionContext_ = context;
}

}  // namespace kst::sim
