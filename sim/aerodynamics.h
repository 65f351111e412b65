// Aerodynamic forces: wing/body lift against the angle of attack, fin/body side force
// against the slip angle, wave drag near Mach 1, control surfaces, drag elements and
// rotational damping. Everything in the host's vessel frame. As the host does, each airfoil's
// lift and moment come from the full dynamic pressure of the airspeed, not from the part of
// the flow in the airfoil's plane, and drag elements act at their points.
#pragma once

#include <limits>

#include "sim/control_surfaces.h"
#include "sim/vessel_config.h"

namespace kst::sim {

struct AeroInput {
    Vector3d airVelocity_mps = Vector3d::Zero();  // vessel relative to the air, vessel frame
    Vector3d angularVelocity_radps = Vector3d::Zero();  // host sense, vessel frame
    double density_kgpm3 = 0.0;
    double speedOfSound_mps = 340.0;
    double mass_kg = 0.0;
    double step_s = 0.0;
    const ControlSurfaceLevels* surfaces = nullptr;
    double gearDown = 1.0;     // gear position, 0 up .. 1 down
    double retroCovers = 0.0;  // retro cover position, 0 closed .. 1 open
    // The flow's angles (−atan2(v_y, v_z), −atan2(v_x, v_z)) where the caller has them for
    // this very velocity, as the vessel's flight state does; NaN: worked out here.
    double angleOfAttack = std::numeric_limits<double>::quiet_NaN();
    double slipAngle = std::numeric_limits<double>::quiet_NaN();
};

struct AeroOutput {
    Vector3d force_N = Vector3d::Zero();
    Vector3d torque_Nm = Vector3d::Zero();  // host sense (F × r)
};

AeroOutput aerodynamics(const VesselSpec& spec, const AeroInput& in);

double waveDrag(double mach);
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at);

}  // namespace kst::sim
