// Aerodynamic forces: wing/body lift against the angle of attack, fin/body side force
// against the slip angle, wave drag near Mach 1, control surfaces, drag elements and
// rotational damping. Everything in the host's vessel frame.
#pragma once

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
};

struct AeroOutput {
    Vector3d force_N = Vector3d::Zero();
    Vector3d torque_Nm = Vector3d::Zero();  // host sense (F × r)
};

AeroOutput aerodynamics(const VesselSpec& spec, const AeroInput& in);

double waveDrag(double mach);
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double at);

}  // namespace kst::sim
