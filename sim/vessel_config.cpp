#include "sim/vessel_config.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/earth.h"

namespace kst::sim {
namespace {

constexpr double kRcsThrust_N = 2500.0;
constexpr int kMainTank = 0;
constexpr int kRcsTank = 1;
constexpr int kSurfaceSpeedBrakeType = 3;

int addThruster(VesselSpec& spec, Vector3d position, Vector3d direction, double thrust, int tank) {
    ThrusterSpec t;
    t.position_m = position;
    t.direction = direction.normalized();
    t.maxThrust_N = thrust;
    t.tank = tank;
    spec.thrusters.push_back(t);
    return static_cast<int>(spec.thrusters.size()) - 1;
}

void addEngines(VesselSpec& spec) {
    constexpr double kMain_N = 2.0e5;   // "easy" figures
    constexpr double kRetro_N = 3.4e4;
    constexpr double kFrontHover_N = 1.4e5;
    constexpr double kRearHoverShare = 0.3297;
    for (double x : {-1.0, 1.0}) {
        spec.groups[kGroupMain].push_back(addThruster(spec, {x, 0, -7.7}, {0, 0, 1}, kMain_N, kMainTank));
    }
    // The retro engines fire only with their covers fully open (see SimVessel::step).
    for (double x : {-3.0, 3.0}) {
        spec.groups[kGroupRetro].push_back(
            addThruster(spec, {x, -0.236, 5.6}, {0, 0.042, -0.999}, kRetro_N, kMainTank));
    }
    spec.groups[kGroupHover].push_back(addThruster(spec, {0, 0, 3}, {0, 1, 0}, kFrontHover_N, kMainTank));
    for (double x : {-3.0, 3.0}) {
        spec.groups[kGroupHover].push_back(
            addThruster(spec, {x, 0, -4.55}, {0, 1, 0}, kRearHoverShare * kFrontHover_N, kMainTank));
    }
}

// The attitude thrusters as the stock vessel has them: the four vertical ones serve both
// pitch and up/down, the four lateral ones both yaw and left/right, so in one frame the
// later setter of such a pair decides their level. Bank and fore/aft thrusters are separate.
void addAttitudeThrusters(VesselSpec& spec) {
    auto rcs = [&](Vector3d position, Vector3d direction, double thrust = kRcsThrust_N) {
        return addThruster(spec, position, direction, thrust, kRcsTank);
    };
    const int frontUp = rcs({0, 0, 8}, {0, 1, 0}), frontDown = rcs({0, 0, 8}, {0, -1, 0});
    const int rearUp = rcs({0, 0, -8}, {0, 1, 0}), rearDown = rcs({0, 0, -8}, {0, -1, 0});
    spec.groups[kGroupPitchUp] = {frontUp, rearDown};
    spec.groups[kGroupPitchDown] = {frontDown, rearUp};
    spec.groups[kGroupUp] = {frontUp, rearUp};
    spec.groups[kGroupDown] = {frontDown, rearDown};

    const int frontRight = rcs({0, 0, 6}, {1, 0, 0}), frontLeft = rcs({0, 0, 6}, {-1, 0, 0});
    const int rearRight = rcs({0, 0, -6}, {1, 0, 0}), rearLeft = rcs({0, 0, -6}, {-1, 0, 0});
    spec.groups[kGroupYawLeft] = {frontLeft, rearRight};
    spec.groups[kGroupYawRight] = {frontRight, rearLeft};
    spec.groups[kGroupRight] = {frontRight, rearRight};
    spec.groups[kGroupLeft] = {frontLeft, rearLeft};

    spec.groups[kGroupBankRight] = {rcs({6, 0, 0}, {0, -1, 0}), rcs({-6, 0, 0}, {0, 1, 0})};
    spec.groups[kGroupBankLeft] = {rcs({6, 0, 0}, {0, 1, 0}), rcs({-6, 0, 0}, {0, -1, 0})};
    spec.groups[kGroupForward] = {rcs({0, 0, -7}, {0, 0, 1}, 2 * kRcsThrust_N)};
    spec.groups[kGroupBack] = {rcs({0, 0, 7}, {0, 0, -1}, 2 * kRcsThrust_N)};
}

std::vector<double> degrees(std::initializer_list<double> values) {
    std::vector<double> out;
    for (double v : values) out.push_back(v * kDegToRad);
    return out;
}

void addAerodynamics(VesselSpec& spec) {
    spec.wing.position_m = {0, 0, -0.3};
    spec.wing.chord_m = 5.0;
    spec.wing.area_m2 = 90.0;
    spec.wing.aspectRatio = 1.5;
    spec.wing.efficiency = 0.7;
    spec.wing.sinSquaredDrag = 0.4;
    spec.wing.table = {degrees({-180, -60, -30, -2, 15, 20, 25, 60, 180}),
                       {0, 0, -0.4, 0, 0.7, 1.0, 0.8, 0, 0},
                       {0, 0, 0.014, 0.0039, -0.006, -0.008, -0.010, 0, 0}};
    spec.fin.position_m = {0, 0, -4};
    spec.fin.chord_m = 5.0;
    spec.fin.area_m2 = 15.0;
    spec.fin.aspectRatio = 1.5;
    spec.fin.efficiency = 0.6;
    spec.fin.table = {degrees({-180, -135, -90, -45, 45, 90, 135, 180}),
                      {0, 0.3, 0, -0.3, 0.3, 0, -0.3, 0}, {}};
    spec.surfaces = {
        {0, {0, 0, -7.2}, 1.4, 1.7, SurfaceAxis::XPos},
        {1, {0, 0, -7.2}, 0.8, 1.7, SurfaceAxis::YPos},
        {4, {0, 0, -7.2}, 0.3, 1.7, SurfaceAxis::XPos},
        {2, {7.5, 0, -7.2}, 0.3, 1.7, SurfaceAxis::XPos},
        {2, {-7.5, 0, -7.2}, 0.3, 1.7, SurfaceAxis::XNeg},
    };
    spec.gearDrag = {{0, -1, 0}, 0.8};
    spec.retroCoverDrag = {{0, -0.5, 6.5}, 0.2};
    // No surface 3: the stock airbrake (factor 4 at (0, 0, -8)) has its own lever, which the
    // module does not work. A vessel file may put a speed brake on surface 3.
    spec.speedBrake = {{0, 0, -8}, 0.0};
}

Vector3d vec(const nlohmann::json& j) {
    return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>()};
}

void addGear(VesselSpec& spec) {
    spec.touchdownPoints = {
        {{0, -2.57, 10}, 1e6, 1e5, 1.6, 0.1},
        {{-3.5, -2.57, -1}, 1e6, 1e5, 3.0, 0.2},
        {{3.5, -2.57, -1}, 1e6, 1e5, 3.0, 0.2},
    };
    spec.touchdownPointsGearUp = {
        {{0, -1.5, 9}, 1e6, 1e5, 3.0, 3.0},
        {{-6, -0.8, -5}, 1e6, 1e5, 3.0, 3.0},
        {{3, -1.2, -5}, 1e6, 1e5, 3.0, 3.0},
    };
    spec.gearLever = {0.15};       // 6.7 s up or down
    spec.retroCoverLever = {0.3};  // 3.3 s
}

std::vector<TouchdownPointSpec> readTouchdown(const nlohmann::json& points) {
    std::vector<TouchdownPointSpec> out;
    for (const auto& t : points) {
        out.push_back({vec(t.at("pos")), t.value("stiffness", 1e6), t.value("damping", 1e5),
                       t.value("lateral", 1.6), t.value("longitudinal", 0.1)});
    }
    return out;
}

void readDragElement(const nlohmann::json& j, const char* key, DragElementSpec& element) {
    if (!j.contains(key)) return;
    const auto& e = j[key];
    if (e.contains("pos")) element.position_m = vec(e["pos"]);
    element.factor_m2 = e.value("factor", element.factor_m2);
}

void readAirfoil(const nlohmann::json& j, AirfoilSpec& foil) {
    if (j.contains("pos")) foil.position_m = vec(j["pos"]);
    foil.chord_m = j.value("chord", foil.chord_m);
    foil.area_m2 = j.value("area", foil.area_m2);
    foil.aspectRatio = j.value("aspect", foil.aspectRatio);
    foil.efficiency = j.value("efficiency", foil.efficiency);
    foil.sinSquaredDrag = j.value("sin2drag", foil.sinSquaredDrag);
    foil.zeroLiftDrag = j.value("cd0", foil.zeroLiftDrag);
    if (j.contains("table")) {
        const auto& t = j["table"];
        foil.table.angle.clear();
        for (double a : t.at("angleDeg")) foil.table.angle.push_back(a * kDegToRad);
        foil.table.lift = t.at("lift").get<std::vector<double>>();
        foil.table.moment = t.value("moment", std::vector<double>{});
        if (foil.table.lift.size() != foil.table.angle.size() ||
            (!foil.table.moment.empty() && foil.table.moment.size() != foil.table.angle.size()) ||
            foil.table.angle.size() < 2) {
            throw std::runtime_error("airfoil table: angleDeg, lift and moment differ in length");
        }
    }
}

const std::map<std::string, int>& groupNames() {
    static const std::map<std::string, int> names{
        {"main", kGroupMain}, {"retro", kGroupRetro}, {"hover", kGroupHover},
        {"pitchup", kGroupPitchUp}, {"pitchdown", kGroupPitchDown}, {"yawleft", kGroupYawLeft},
        {"yawright", kGroupYawRight}, {"bankleft", kGroupBankLeft}, {"bankright", kGroupBankRight},
        {"right", kGroupRight}, {"left", kGroupLeft}, {"up", kGroupUp}, {"down", kGroupDown},
        {"forward", kGroupForward}, {"back", kGroupBack}};
    return names;
}

SurfaceAxis surfaceAxis(const std::string& name) {
    if (name == "xpos") return SurfaceAxis::XPos;
    if (name == "xneg") return SurfaceAxis::XNeg;
    if (name == "ypos") return SurfaceAxis::YPos;
    if (name == "yneg") return SurfaceAxis::YNeg;
    throw std::runtime_error("surface axis '" + name + "' is not xpos, xneg, ypos or yneg");
}

void readThrusters(const nlohmann::json& j, VesselSpec& spec) {
    spec.thrusters.clear();
    for (const auto& t : j.at("thrusters")) {
        ThrusterSpec out;
        out.position_m = vec(t.at("pos"));
        out.direction = vec(t.at("dir")).normalized();
        out.maxThrust_N = t.at("thrust").get<double>();
        out.exhaustVelocity_mps = t.value("isp", out.exhaustVelocity_mps);
        out.pressureLoss = t.value("pressureLoss", 0.0);
        out.tank = t.value("tank", 0);
        spec.thrusters.push_back(out);
    }
    for (auto& group : spec.groups) group.clear();
    for (const auto& [name, members] : j.at("groups").items()) {
        const auto it = groupNames().find(name);
        if (it == groupNames().end()) throw std::runtime_error("unknown thruster group '" + name + "'");
        spec.groups[it->second] = members.get<std::vector<int>>();
    }
}

void validate(const VesselSpec& spec) {
    if (spec.emptyMass_kg <= 0) throw std::runtime_error("emptyMass must be positive");
    if (spec.tanks.empty()) throw std::runtime_error("the vessel needs a tank");
    for (const TankSpec& t : spec.tanks) {
        if (t.initial_kg < 0 || t.initial_kg > t.capacity_kg) {
            throw std::runtime_error("tank load outside 0..capacity");
        }
    }
    for (const ThrusterSpec& t : spec.thrusters) {
        if (t.tank < 0 || t.tank >= static_cast<int>(spec.tanks.size())) {
            throw std::runtime_error("thruster tank index out of range");
        }
        if (t.exhaustVelocity_mps <= 0) throw std::runtime_error("thruster isp must be positive");
    }
    for (const auto& group : spec.groups) {
        for (int i : group) {
            if (i < 0 || i >= static_cast<int>(spec.thrusters.size())) {
                throw std::runtime_error("thruster group names a thruster that does not exist");
            }
        }
    }
    if (spec.groups[kGroupHover].empty()) throw std::runtime_error("the vessel needs hover thrusters");
    if (spec.touchdownPoints.size() < 3 || spec.touchdownPointsGearUp.size() < 3) {
        throw std::runtime_error("the vessel needs 3 touchdown points, gear down and gear up");
    }
    if (!(spec.gearLever.rate_pers > 0 && spec.retroCoverLever.rate_pers > 0)) {
        throw std::runtime_error("gearRate and retroCoverRate must be positive");
    }
    if (spec.pmi_m2.minCoeff() <= 0) throw std::runtime_error("pmi must be positive");
}

}  // namespace

VesselSpec defaultVessel() {
    VesselSpec spec;
    spec.name = "winged VTOL (easy thrust)";
    spec.emptyMass_kg = 11000.0;
    // Main tank filled to 10400 of 12900 kg: 22000 kg at start, below the 23600 kg the
    // hover engines can lift.
    spec.tanks = {{12900.0, 10400.0}, {600.0, 600.0}};
    addEngines(spec);
    addAttitudeThrusters(spec);
    spec.pmi_m2 = {15.5, 22.1, 7.7};
    spec.crossSections_m2 = {53.0, 186.9, 25.9};
    spec.rotationDrag = {0.10, 0.13, 0.04};
    addAerodynamics(spec);
    addGear(spec);
    return spec;
}

VesselSpec loadVessel(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open vessel file '" + path + "'");
    VesselSpec spec = defaultVessel();
    try {
        const nlohmann::json j = nlohmann::json::parse(file);
        spec.name = j.value("name", spec.name);
        spec.emptyMass_kg = j.value("emptyMass", spec.emptyMass_kg);
        if (j.contains("tanks")) {
            spec.tanks.clear();
            for (const auto& t : j["tanks"]) {
                const double capacity = t.at("capacity").get<double>();
                spec.tanks.push_back({capacity, t.value("initial", capacity)});
            }
        }
        if (j.contains("thrusters") || j.contains("groups")) readThrusters(j, spec);
        if (j.contains("pmi")) spec.pmi_m2 = vec(j["pmi"]);
        if (j.contains("crossSections")) spec.crossSections_m2 = vec(j["crossSections"]);
        if (j.contains("rotationDrag")) spec.rotationDrag = vec(j["rotationDrag"]);
        if (j.contains("wing")) readAirfoil(j["wing"], spec.wing);
        if (j.contains("fin")) readAirfoil(j["fin"], spec.fin);
        if (j.contains("surfaces")) {
            spec.surfaces.clear();
            for (const auto& s : j["surfaces"]) {
                spec.surfaces.push_back({s.at("type").get<int>(), vec(s.at("pos")), s.at("area").get<double>(),
                                         s.value("dcl", 1.7), surfaceAxis(s.value("axis", std::string("xpos")))});
            }
        }
        spec.fixedDragArea_m2 = j.value("fixedDrag", spec.fixedDragArea_m2);
        spec.speedBrake.factor_m2 = j.value("speedBrakeDrag", spec.speedBrake.factor_m2);
        readDragElement(j, "speedBrake", spec.speedBrake);
        readDragElement(j, "gearDrag", spec.gearDrag);
        readDragElement(j, "retroCoverDrag", spec.retroCoverDrag);
        spec.gearLever.rate_pers = j.value("gearRate", spec.gearLever.rate_pers);
        spec.retroCoverLever.rate_pers = j.value("retroCoverRate", spec.retroCoverLever.rate_pers);
        if (j.contains("touchdown")) spec.touchdownPoints = readTouchdown(j["touchdown"]);
        if (j.contains("touchdownGearUp")) spec.touchdownPointsGearUp = readTouchdown(j["touchdownGearUp"]);
        validate(spec);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("vessel file '" + path + "': " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("vessel file '" + path + "': " + e.what());
    }
    return spec;
}

bool hasSpeedBrake(const VesselSpec& spec) {
    if (spec.speedBrake.factor_m2 > 0.0) return true;
    for (const ControlSurfaceSpec& s : spec.surfaces) {
        if (s.type == kSurfaceSpeedBrakeType) return true;
    }
    return false;
}

double totalMass(const VesselSpec& spec) {
    double mass = spec.emptyMass_kg;
    for (const TankSpec& t : spec.tanks) mass += t.initial_kg;
    return mass;
}

}  // namespace kst::sim
