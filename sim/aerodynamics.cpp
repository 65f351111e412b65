/*
 * Turns a vessel's motion through the air into one force and one torque in its own frame. The
 * entry point first adds rotational damping, which needs air but no airspeed, and returns early
 * when there is no flow to speak of. Otherwise it works out the flow's pressure, Mach number and
 * directions once and hands them to the helpers for airfoils, control surfaces and drag elements.
 * Each helper adds to the same output, so a new source of force must add too, never assign.
 * Torques are force × position, the reverse of the usual r × F.
 */
#include "sim/aerodynamics.h"

#include <algorithm>
#include <cmath>

#include "sim/earth.h"

namespace kst::sim {
namespace {

constexpr double kDampingSpeedOffset_mps = 30.0;

// dragDirection is a unit vector, so a Flow may only be built once the speed is known not to be
// near zero.
struct Flow {
    Vector3d velocity;
    Vector3d dragDirection;  // against the motion
    double speed;
    double dynamicPressure;
    double mach;
    double waveDrag;  // waveDrag(mach), the same for every airfoil
};

double inducedDrag(const AirfoilSpec& foil, double lift) {
    return lift * lift / (kPi * foil.aspectRatio * foil.efficiency);
}

// Lift in the plane spanned by the flow and one vessel axis (y for the wing, x for the fin).
void addAirfoil(const AirfoilSpec& foil, const Flow& flow, double angle, const Vector3d& liftDirection,
                AeroOutput& out) {
    const double cl = interpolate(foil.table.angle, foil.table.lift, angle);
    const double sinAngle = std::sin(angle);
    const double cd = foil.zeroLiftDrag + foil.sinSquaredDrag * sinAngle * sinAngle +
                      inducedDrag(foil, cl) + flow.waveDrag;
    const double qS = flow.dynamicPressure * foil.area_m2;
    const Vector3d force = liftDirection * (qS * cl) + flow.dragDirection * (qS * cd);
    out.force_N += force;
    out.torque_Nm += force.cross(foil.position_m);
    if (!foil.table.moment.empty()) {
        out.torque_Nm.x() += interpolate(foil.table.angle, foil.table.moment, angle) * qS * foil.chord_m;
    }
}

void addDragElement(const DragElementSpec& element, double state, const Flow& flow, AeroOutput& out) {
    if (state <= 0.0 || element.factor_m2 <= 0.0) return;
    const Vector3d force = flow.dragDirection * (state * element.factor_m2 * flow.dynamicPressure);
    out.force_N += force;
    out.torque_Nm += force.cross(element.position_m);
}

void addSurfaces(const VesselSpec& spec, const Flow& flow, const Vector3d& liftUp, const Vector3d& sideRight,
                 const ControlSurfaceLevels& levels, AeroOutput& out) {
    for (const ControlSurfaceSpec& s : spec.surfaces) {
        // The type indexes the levels array on the next line, so this check must come first.
        if (s.type < 0 || s.type >= kSurfaceTypes) continue;  // the vessel file refuses these
        const double level = levels.level[static_cast<std::size_t>(s.type)];
        if (level == 0.0) continue;
        const double lift = level * s.area_m2 * flow.dynamicPressure * s.liftSlope;
        Vector3d force = Vector3d::Zero();
        switch (s.axis) {
            case SurfaceAxis::XPos: force = -lift * liftUp; break;
            case SurfaceAxis::XNeg: force = lift * liftUp; break;
            case SurfaceAxis::YPos: force = -lift * sideRight; break;
            case SurfaceAxis::YNeg: force = lift * sideRight; break;
        }
        // The absolute level makes a deflection either way slow the vessel, while the lift above
        // changes sign with the level.
        force += flow.dragDirection * (std::fabs(level) * s.area_m2 * flow.dynamicPressure);
        out.force_N += force;
        out.torque_Nm += force.cross(s.position_m);
    }
}

void addRotationDamping(const VesselSpec& spec, const AeroInput& in, double speed, AeroOutput& out) {
    // The offset keeps damping alive at rest: at a density of 1.2247 the pressure is still about
    // 551 Pa.
    const double v = speed + kDampingSpeedOffset_mps;
    const double pressureMoment = 0.5 * in.density_kgpm3 * v * v * spec.crossSections_m2.y();
    for (int i = 0; i < 3; ++i) {
        // The torque that stops the rotation in exactly one step; more would reverse it and make
        // it swing. With pmi 10, 17000 kg and 1/60 s the limit is 10.2e6, so 0.01 rad/s meets at
        // most 102000 N·m.
        const double limit = spec.pmi_m2[i] * in.mass_kg / in.step_s;
        out.torque_Nm[i] -= std::min(pressureMoment * spec.rotationDrag[i], limit) *
                            in.angularVelocity_radps[i];
    }
}

Vector3d unitOr(const Vector3d& v, const Vector3d& fallback) {
    const double n = v.norm();
    return n > 1e-9 ? Vector3d(v / n) : fallback;
}

}  // namespace

// Safe for any `at`, NaN included (it takes the first row), and for tables of unequal or no
// length (only the rows both columns have count).
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at) {
    const std::size_t rows = std::min(x.size(), y.size());
    if (rows == 0) return 0.0;
    if (!(at > x.front()) || rows == 1) return y.front();
    if (at >= x[rows - 1]) return y[rows - 1];
    // Finds the first row above `at`; the x column must ascend. With x {0, 10, 20} and y {0, 1,
    // 3}, 15 gives i = 2, t = 0.5 and the result 2.
    const auto upper = std::upper_bound(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(rows), at);
    const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(upper - x.begin()), 1, rows - 1);
    const double span = x[i] - x[i - 1];
    // Two rows with the same x would divide by zero, so the upper row's value is taken.
    if (!(span > 0.0)) return y[i];
    const double t = (at - x[i - 1]) / span;
    return y[i - 1] + t * (y[i] - y[i - 1]);
}

// Zero up to Mach 0.75, a straight climb to the peak at Mach 1 (0.024 at Mach 0.9), level to 1.1,
// then a fall that starts from the peak without a jump (about 0.0106 at Mach 2).
double waveDrag(double mach) {
    constexpr double kPeak = 0.04;
    if (mach < 0.75) return 0.0;
    if (mach < 1.0) return kPeak * (mach - 0.75) / 0.25;
    if (mach < 1.1) return kPeak;
    return kPeak * std::sqrt((1.1 * 1.1 - 1.0) / (mach * mach - 1.0));
}

AeroOutput aerodynamics(const VesselSpec& spec, const AeroInput& in) {
    AeroOutput out;
    const Vector3d& v = in.airVelocity_mps;
    const double speed = v.norm();
    if (in.density_kgpm3 > 0.0) addRotationDamping(spec, in, speed, out);
    // Must precede the division by speed below. Past this point in.surfaces is dereferenced, so
    // the caller has to set it.
    if (speed < 1e-6 || in.density_kgpm3 <= 0.0) return out;

    const double mach = speed / in.speedOfSound_mps;
    const Flow flow{v, -v / speed, speed, 0.5 * in.density_kgpm3 * speed * speed, mach, waveDrag(mach)};
    // Air met from below gives a positive angle: v = (0, -10, 100) gives about 0.1 rad.
    const double angleOfAttack = std::isnan(in.angleOfAttack) ? -std::atan2(v.y(), v.z()) : in.angleOfAttack;
    const double slipAngle = std::isnan(in.slipAngle) ? -std::atan2(v.x(), v.z()) : in.slipAngle;
    // At right angles to the flow: v = (0, -10, 100) gives the direction of (0, 100, 10). Motion
    // purely along x leaves no such direction, hence the fallback to the y axis.
    const Vector3d liftUp = unitOr(Vector3d(0, v.z(), -v.y()), Vector3d::UnitY());
    const Vector3d sideRight = unitOr(Vector3d(v.z(), 0, -v.x()), Vector3d::UnitX());

    addAirfoil(spec.wing, flow, angleOfAttack, liftUp, out);
    addAirfoil(spec.fin, flow, slipAngle, sideRight, out);
    addSurfaces(spec, flow, liftUp, sideRight, *in.surfaces, out);

    out.force_N += flow.dragDirection * (flow.dynamicPressure * spec.fixedDragArea_m2);
    addDragElement(spec.gearDrag, in.gearDown, flow, out);
    addDragElement(spec.retroCoverDrag, in.retroCovers, flow, out);
    // addDragElement ignores states of zero or less, so a negative brake level counts by its size.
    addDragElement(spec.speedBrake, std::fabs(in.surfaces->level[kSurfaceSpeedBrake]), flow, out);
    return out;
}

}  // namespace kst::sim
