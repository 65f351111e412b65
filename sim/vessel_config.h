// What a vessel is made of: masses, tanks, thrusters and their groups, airfoils, control
// surfaces, drag elements and touchdown points. Positions and directions are in the host's
// vessel frame (left-handed: +x right, +y up, +z forward).
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace kst::sim {

using Eigen::Vector3d;

// Thruster group numbers of the host: main, retro, hover, then the attitude groups.
enum ThrusterGroup : int {
    kGroupMain = 0, kGroupRetro, kGroupHover,
    kGroupPitchUp, kGroupPitchDown, kGroupYawLeft, kGroupYawRight, kGroupBankLeft,
    kGroupBankRight, kGroupRight, kGroupLeft, kGroupUp, kGroupDown, kGroupForward,
    kGroupBack,
    kGroupCount
};

struct TankSpec {
    double capacity_kg = 0.0;
    double initial_kg = 0.0;
};

struct ThrusterSpec {
    Vector3d position_m = Vector3d::Zero();
    Vector3d direction = Vector3d::UnitZ();  // unit, the way the thrust pushes the vessel
    double maxThrust_N = 0.0;                // vacuum
    double exhaustVelocity_mps = 4.0e4;      // vacuum
    // Thrust falls by this fraction of the ambient pressure over 101.4 kPa (0: no loss).
    double pressureLoss = 0.0;
    int tank = 0;
};

// Lift and moment coefficients at angles (radians), linearly interpolated.
struct LiftTable {
    std::vector<double> angle;
    std::vector<double> lift;
    std::vector<double> moment;  // empty: no moment
};

struct AirfoilSpec {
    Vector3d position_m = Vector3d::Zero();
    double chord_m = 0.0;
    double area_m2 = 0.0;
    double aspectRatio = 1.0;
    double efficiency = 0.7;   // span efficiency in the induced drag
    double sinSquaredDrag = 0.0;  // drag · sin²(angle), the body's cross-flow drag
    double zeroLiftDrag = 0.015;
    LiftTable table;
};

// Axis along which a control surface's lift acts: lift axis down for positive levels
// (XPOS), up (XNEG), or side force (YPOS, YNEG).
enum class SurfaceAxis { XPos, XNeg, YPos, YNeg };

struct ControlSurfaceSpec {
    int type = 0;  // 0 elevator, 1 rudder, 2 aileron, 3 flap, 4 elevator trim, 5 rudder trim
    Vector3d position_m = Vector3d::Zero();
    double area_m2 = 0.0;
    double liftSlope = 1.7;  // lift coefficient change at full deflection
    SurfaceAxis axis = SurfaceAxis::XPos;
};

struct TouchdownPointSpec {
    Vector3d position_m = Vector3d::Zero();
    double stiffness_Npm = 1e6;
    double damping_Nspm = 1e5;
    double lateralFriction = 1.6;
    double longitudinalFriction = 0.1;
};

// A drag element: drag = state × factor × dynamic pressure, along the flow, acting at its
// point (so it gives a moment too). The state is the position of what deploys it (0..1).
struct DragElementSpec {
    Vector3d position_m = Vector3d::Zero();
    double factor_m2 = 0.0;
};

// Gear and retro covers move on their own levers at these rates (fraction of the travel
// per second).
struct LeverSpec {
    double rate_pers = 1.0;
};

struct VesselSpec {
    std::string name;
    double emptyMass_kg = 0.0;
    std::vector<TankSpec> tanks;  // tank 0 is the default (main) tank
    std::vector<ThrusterSpec> thrusters;
    std::array<std::vector<int>, kGroupCount> groups;  // thruster indices of each group
    Vector3d pmi_m2 = Vector3d::Ones();          // principal moments of inertia per unit mass
    Vector3d crossSections_m2 = Vector3d::Ones();
    Vector3d rotationDrag = Vector3d::Zero();    // rotational damping coefficients
    AirfoilSpec wing;                            // vertical lift against the angle of attack
    AirfoilSpec fin;                             // side force against the slip angle
    std::vector<ControlSurfaceSpec> surfaces;
    double fixedDragArea_m2 = 0.0;               // drag always out, at the centre of mass
    DragElementSpec gearDrag;                    // with the gear down
    DragElementSpec retroCoverDrag;              // with the retro covers open
    // A speed brake on control surface 3, drag at full level; 0: the vessel has no surface 3,
    // commands to it do nothing and it reads 0.
    DragElementSpec speedBrake;
    LeverSpec gearLever;
    LeverSpec retroCoverLever;
    std::vector<TouchdownPointSpec> touchdownPoints;       // gear down
    std::vector<TouchdownPointSpec> touchdownPointsGearUp;  // on the hull, gear not down
    int navReceivers = 4;
};

// The stock winged VTOL vessel with "easy" thrust figures and a propellant load that lets it
// lift off on its hover engines.
VesselSpec defaultVessel();

bool hasSpeedBrake(const VesselSpec& spec);

// A vessel from a JSON file; keys left out keep the default vessel's values. Unknown or
// repeated keys, numbers out of their range and unsorted tables are refused.
// Throws std::runtime_error naming the file and the problem (and the key, where one is at fault).
VesselSpec loadVessel(const std::string& path);
// The same from JSON text; `fileName` names it in messages.
VesselSpec readVessel(std::istream& in, const std::string& fileName);

double totalMass(const VesselSpec& spec);  // empty mass plus the initial propellant

}  // namespace kst::sim
