/*
 * Builds the description of a vessel: defaultVessel assembles a built-in one through a chain of
 * helpers, and readVessel starts from that copy and replaces whatever a JSON file names. Thrusters
 * sit in one list and the groups hold indices into it, so one thruster can serve several groups,
 * and tanks, thrusters and groups must agree with each other. The readers hold numbers to ranges
 * and report a problem by its key path. readVessel reads tanks before thrusters, runs validate
 * last and puts the file name in front of the message.
 */
#include "sim/vessel_config.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/control_surfaces.h"
#include "sim/earth.h"
#include "sim/json_fields.h"

namespace kst::sim {
namespace {

constexpr double kRcsThrust_N = 2500.0;
// These index the tank list that defaultVessel fills, main tank first and attitude tank second.
// Changing the order there without changing these would make the engines drain the wrong
// propellant.
constexpr int kMainTank = 0;
constexpr int kRcsTank = 1;

// Returns the index of the new thruster, which is all a group stores, so entries must not be
// removed or reordered once groups refer to them. The direction is scaled to length 1, as
// ThrusterSpec requires: the retro direction {0, 0.042, -0.999} has length 0.99988 and would
// otherwise shave a little off the stated thrust.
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
    // Each rear hover engine's share of the front one, chosen by the pitch balance about the
    // origin. The front gives 3 m × 1.4e5 N = 420000 Nm, the two rear ones 4.55 m × 2 × 0.3297 ×
    // 1.4e5 N = 420038 Nm the other way, so equal levels hover almost without pitching. Moving a
    // hover engine means working this out again.
    constexpr double kRearHoverShare = 0.3297;
    for (double x : {-1.0, 1.0}) {
        spec.groups[kGroupMain].push_back(addThruster(spec, {x, 0, -7.7}, {0, 0, 1}, kMain_N, kMainTank));
    }
    // The retro engines fire only with their covers fully open (see SimVessel::moveLevers).
    for (double x : {-3.0, 3.0}) {
        // The slight upward tilt points the thrust line through the origin: 0.236 × 0.999 = 0.2358
        // against 5.6 × 0.042 = 0.2352, so braking gives next to no pitching moment. Position and
        // direction must change together.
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
    // Puts every attitude thruster on the attitude tank and returns its index, so the calls below
    // can hand one thruster to two groups.
    auto rcs = [&](Vector3d position, Vector3d direction, double thrust = kRcsThrust_N) {
        return addThruster(spec, position, direction, thrust, kRcsTank);
    };
    const int frontUp = rcs({0, 0, 8}, {0, 1, 0}), frontDown = rcs({0, 0, 8}, {0, -1, 0});
    const int rearUp = rcs({0, 0, -8}, {0, 1, 0}), rearDown = rcs({0, 0, -8}, {0, -1, 0});
    // Pitch pairs push in opposite directions at opposite ends, so the forces cancel and only
    // torque is left: 2 × 2500 N × 8 m = 40000 Nm. At 22000 kg that is 40000 / (15.5 × 22000) =
    // 0.117 rad/s².
    spec.groups[kGroupPitchUp] = {frontUp, rearDown};
    spec.groups[kGroupPitchDown] = {frontDown, rearUp};
    // The same four thrusters paired the other way: both ends push alike, the torques cancel and
    // 5000 N of lift or sink remains.
    spec.groups[kGroupUp] = {frontUp, rearUp};
    spec.groups[kGroupDown] = {frontDown, rearDown};

    const int frontRight = rcs({0, 0, 6}, {1, 0, 0}), frontLeft = rcs({0, 0, 6}, {-1, 0, 0});
    const int rearRight = rcs({0, 0, -6}, {1, 0, 0}), rearLeft = rcs({0, 0, -6}, {-1, 0, 0});
    // Yaw follows the same pattern on a 6 m arm, giving 30000 Nm. The nose is pushed left and the
    // tail right to yaw left.
    spec.groups[kGroupYawLeft] = {frontLeft, rearRight};
    spec.groups[kGroupYawRight] = {frontRight, rearLeft};
    spec.groups[kGroupRight] = {frontRight, rearRight};
    spec.groups[kGroupLeft] = {frontLeft, rearLeft};

    // Banking right pushes the right side (+x) down and the left side up with equal force, so the
    // vessel rolls without climbing or sinking.
    spec.groups[kGroupBankRight] = {rcs({6, 0, 0}, {0, -1, 0}), rcs({-6, 0, 0}, {0, 1, 0})};
    spec.groups[kGroupBankLeft] = {rcs({6, 0, 0}, {0, 1, 0}), rcs({-6, 0, 0}, {0, -1, 0})};
    // One thruster on the centre line does the work of a pair, so it gets twice the thrust. The
    // 5000 N match what the up, down, left and right groups give.
    spec.groups[kGroupForward] = {rcs({0, 0, -7}, {0, 0, 1}, 2 * kRcsThrust_N)};
    spec.groups[kGroupBack] = {rcs({0, 0, 7}, {0, 0, -1}, 2 * kRcsThrust_N)};
}

// Lets the tables below be written in degrees, while LiftTable holds radians.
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
    // Rows are angle, lift and moment, which must stay equal in length. Lift is zero at -2° and
    // 0.7 at 15°, so at 0° interpolation gives 0.7 × 2 / 17 = 0.082. It peaks at 20° and falls
    // away beyond, which is the stall. Both ends are zero, so nothing jumps where 180° meets
    // -180°.
    spec.wing.table = {degrees({-180, -60, -30, -2, 15, 20, 25, 60, 180}),
                       {0, 0, -0.4, 0, 0.7, 1.0, 0.8, 0, 0},
                       {0, 0, 0.014, 0.0039, -0.006, -0.008, -0.010, 0, 0}};
    spec.fin.position_m = {0, 0, -4};
    spec.fin.chord_m = 5.0;
    spec.fin.area_m2 = 15.0;
    spec.fin.aspectRatio = 1.5;
    spec.fin.efficiency = 0.6;
    // The curve is odd about zero, so slip to either side gives equal and opposite force: 10°
    // gives 0.3 × 10 / 45 = 0.067. The empty third row means no moment.
    spec.fin.table = {degrees({-180, -135, -90, -45, 45, 90, 135, 180}),
                      {0, 0.3, 0, -0.3, 0.3, 0, -0.3, 0}, {}};
    // Entries are type, position, area, lift slope and axis. The two ailerons share type 2 and so
    // one level, but have opposite axes: their lifts cancel and their rolling moments about the
    // 7.5 m arms add up.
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

void addGear(VesselSpec& spec) {
    // Entries are position, stiffness, damping, lateral and longitudinal friction. The wheels roll
    // easily forward (0.1 and 0.2) but resist sliding sideways. All three points share one height,
    // so the vessel stands level.
    spec.touchdownPoints = {
        {{0, -2.57, 10}, 1e6, 1e5, 1.6, 0.1},
        {{-3.5, -2.57, -1}, 1e6, 1e5, 3.0, 0.2},
        {{3.5, -2.57, -1}, 1e6, 1e5, 3.0, 0.2},
    };
    // The hull has no wheels, so friction is 3.0 both ways and a belly landing scrapes to a halt
    // instead of rolling.
    spec.touchdownPointsGearUp = {
        {{0, -1.5, 9}, 1e6, 1e5, 3.0, 3.0},
        {{-6, -0.8, -5}, 1e6, 1e5, 3.0, 3.0},
        {{3, -1.2, -5}, 1e6, 1e5, 3.0, 3.0},
    };
    spec.gearLever = {0.15};       // 6.7 s up or down
    spec.retroCoverLever = {0.3};  // 3.3 s
}

// What a vessel file may say: every number finite and within these ranges.
constexpr Range kPosition_m{-1000.0, 1000.0};
// Wide because a direction may have any length; readThrusters scales it to 1 and refuses only one
// that is nearly zero.
constexpr Range kDirection{-1.0e6, 1.0e6};
// The empty mass is at least 1 kg, so the total stays above zero and can be divided by even with
// dry tanks.
constexpr Range kMass_kg{1.0, 1.0e7};
constexpr Range kCapacity_kg{0.0, 1.0e7};
constexpr Range kThrust_N{0.0, 1.0e8};
// Kept above zero because propellant flow is thrust divided by exhaust velocity.
constexpr Range kExhaustVelocity_mps{1.0, 1.0e6};
constexpr Range kFraction{0.0, 1.0};
constexpr Range kInertia_m2{0.1, 1.0e4};  // below this an attitude thruster spins the vessel apart
constexpr Range kArea_m2{0.0, 1.0e5};
constexpr Range kRotationDrag{0.0, 100.0};
constexpr Range kChord_m{0.0, 1000.0};
constexpr Range kAspectRatio{0.1, 100.0};  // induced drag divides by it
constexpr Range kEfficiency{0.1, 1.0};
constexpr Range kDragCoefficient{0.0, 10.0};
constexpr Range kAngle_deg{-180.0, 180.0};
constexpr Range kCoefficient{-10.0, 10.0};
constexpr Range kStiffness_Npm{1.0e3, 1.0e8};
constexpr Range kDamping_Nspm{0.0, 1.0e8};
constexpr Range kFriction{0.0, 10.0};
// The lower limit keeps a lever moving: at 0.001 the full travel takes 1000 s.
constexpr Range kLeverRate_pers{0.001, 100.0};  // fraction of the travel a second
constexpr std::size_t kMaxTanks = 64;
constexpr std::size_t kMaxThrusters = 256;
constexpr std::size_t kMaxSurfaces = 64;
constexpr std::size_t kMaxTouchdownPoints = 64;
constexpr std::size_t kMaxTableRows = 1000;

// Reads exactly three numbers as x, y, z, each under the same range. An error names the element,
// not just the array.
Vector3d vec(const nlohmann::json& j, const std::string& what, Range range = kPosition_m) {
    checkedArray(j, what, 3, 3);
    Vector3d v;
    for (std::size_t i = 0; i < 3; ++i) v[static_cast<Eigen::Index>(i)] = checkedNumber(j[i], element(what, i), range);
    return v;
}

Vector3d vec(const Fields& f, const char* key, Range range = kPosition_m) { return vec(f.at(key), f.where(key), range); }

// At least two entries are needed, since interpolation works between neighbouring rows.
std::vector<double> numbers(const nlohmann::json& j, const std::string& what, Range range) {
    checkedArray(j, what, 2, kMaxTableRows);
    std::vector<double> out;
    for (std::size_t i = 0; i < j.size(); ++i) out.push_back(checkedNumber(j[i], element(what, i), range));
    return out;
}

void readTable(const nlohmann::json& j, const std::string& path, LiftTable& table) {
    const Fields f(j, path, {"angleDeg", "lift", "moment"});
    const std::vector<double> angles = numbers(f.at("angleDeg"), f.where("angleDeg"), kAngle_deg);
    for (std::size_t i = 1; i < angles.size(); ++i) {
        // Equal angles are refused too, because interpolation divides by the difference of
        // neighbours. For -10, 0, 0 the message points at [2], the later of the two.
        if (!(angles[i] > angles[i - 1])) {
            throw std::runtime_error(f.where("angleDeg") + ": angles must increase, but [" + std::to_string(i) +
                                     "] does not exceed the one before");
        }
    }
    table.angle.clear();
    for (double a : angles) table.angle.push_back(a * kDegToRad);
    table.lift = numbers(f.at("lift"), f.where("lift"), kCoefficient);
    // A table replaces the old one as a whole. Leaving out moment clears the default's moment row,
    // which would not fit the new angles, and the airfoil then has none.
    table.moment = f.has("moment") ? numbers(f.at("moment"), f.where("moment"), kCoefficient) : std::vector<double>{};
    if (table.lift.size() != table.angle.size() || (!table.moment.empty() && table.moment.size() != table.angle.size())) {
        throw std::runtime_error(path + ": angleDeg, lift and moment differ in length");
    }
}

// Changes only the keys present, so a file can give just a new area and keep the default's chord
// and table. The old value serves as the fallback in each call.
void readAirfoil(const nlohmann::json& j, const std::string& path, AirfoilSpec& foil) {
    const Fields f(j, path, {"pos", "chord", "area", "aspect", "efficiency", "sin2drag", "cd0", "table"});
    if (f.has("pos")) foil.position_m = vec(f, "pos");
    foil.chord_m = f.number("chord", foil.chord_m, kChord_m);
    foil.area_m2 = f.number("area", foil.area_m2, kArea_m2);
    foil.aspectRatio = f.number("aspect", foil.aspectRatio, kAspectRatio);
    foil.efficiency = f.number("efficiency", foil.efficiency, kEfficiency);
    foil.sinSquaredDrag = f.number("sin2drag", foil.sinSquaredDrag, kDragCoefficient);
    foil.zeroLiftDrag = f.number("cd0", foil.zeroLiftDrag, kDragCoefficient);
    if (f.has("table")) readTable(f.at("table"), f.where("table"), foil.table);
}

// The spellings a file may use under "groups". Built on the first call and kept, so the returned
// reference stays valid. A group added to ThrusterGroup needs an entry here before a file can name
// it.
const std::map<std::string, int>& groupNames() {
    static const std::map<std::string, int> names{
        {"main", kGroupMain}, {"retro", kGroupRetro}, {"hover", kGroupHover},
        {"pitchup", kGroupPitchUp}, {"pitchdown", kGroupPitchDown}, {"yawleft", kGroupYawLeft},
        {"yawright", kGroupYawRight}, {"bankleft", kGroupBankLeft}, {"bankright", kGroupBankRight},
        {"right", kGroupRight}, {"left", kGroupLeft}, {"up", kGroupUp}, {"down", kGroupDown},
        {"forward", kGroupForward}, {"back", kGroupBack}};
    return names;
}

SurfaceAxis surfaceAxis(const std::string& name, const std::string& what) {
    if (name == "xpos") return SurfaceAxis::XPos;
    if (name == "xneg") return SurfaceAxis::XNeg;
    if (name == "ypos") return SurfaceAxis::YPos;
    if (name == "yneg") return SurfaceAxis::YNeg;
    throw std::runtime_error(what + ": '" + name + "' is not xpos, xneg, ypos or yneg");
}

void readTanks(const Fields& top, VesselSpec& spec) {
    const nlohmann::json& tanks = checkedArray(top.at("tanks"), top.where("tanks"), 1, kMaxTanks);
    spec.tanks.clear();
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        const Fields f(tanks[i], element(top.where("tanks"), i), {"capacity", "initial"});
        // Capacity is read first because it limits the initial load and stands in for it when left
        // out: a tank given only a capacity of 500 starts with 500 kg.
        const double capacity = f.number("capacity", kCapacity_kg);
        spec.tanks.push_back({capacity, f.number("initial", capacity, {0.0, capacity})});
    }
}

void readThrusters(const Fields& top, VesselSpec& spec) {
    const nlohmann::json& thrusters = checkedArray(top.at("thrusters"), top.where("thrusters"), 0, kMaxThrusters);
    // Taken from the tanks as they stand now, so readTanks must already have run. Otherwise tank
    // numbers would be checked against the default's two tanks.
    const int lastTank = static_cast<int>(spec.tanks.size()) - 1;
    spec.thrusters.clear();
    for (std::size_t i = 0; i < thrusters.size(); ++i) {
        const Fields f(thrusters[i], element(top.where("thrusters"), i),
                       {"pos", "dir", "thrust", "isp", "pressureLoss", "tank"});
        ThrusterSpec out;
        out.position_m = vec(f, "pos");
        const Vector3d direction = vec(f, "dir", kDirection);
        // Dividing by a length near zero would give a meaningless direction. Written as a negated
        // comparison so that NaN fails as well.
        if (!(direction.norm() > 1e-6)) throw std::runtime_error(f.where("dir") + ": must not be zero");
        out.direction = direction.normalized();
        out.maxThrust_N = f.number("thrust", kThrust_N);
        out.exhaustVelocity_mps = f.number("isp", out.exhaustVelocity_mps, kExhaustVelocity_mps);
        out.pressureLoss = f.number("pressureLoss", 0.0, kFraction);
        out.tank = f.integer("tank", 0, 0, lastTank);
        spec.thrusters.push_back(out);
    }
    for (auto& group : spec.groups) group.clear();  // groups left out have no thrusters
    const nlohmann::json& groups = top.at("groups");
    if (!groups.is_object()) throw std::runtime_error(top.where("groups") + ": must be an object");
    for (const auto& [name, members] : groups.items()) {
        const auto it = groupNames().find(name);
        const std::string what = top.where("groups") + "." + name;
        if (it == groupNames().end()) throw std::runtime_error("unknown key '" + what + "' (not a thruster group)");
        checkedArray(members, what, 0, kMaxThrusters);
        std::vector<int>& group = spec.groups[static_cast<std::size_t>(it->second)];
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Indices count from 0 in the order of the file's thruster list. With an empty list
            // the upper limit is -1, so no index can pass.
            group.push_back(checkedInteger(members[i], element(what, i), 0, static_cast<int>(spec.thrusters.size()) - 1));
        }
    }
}

// The file's list replaces the default surfaces, and an empty list gives a vessel without any. The
// axis falls back to xpos whatever the type, so a rudder has to state ypos or yneg itself.
void readSurfaces(const Fields& top, VesselSpec& spec) {
    const nlohmann::json& surfaces = checkedArray(top.at("surfaces"), top.where("surfaces"), 0, kMaxSurfaces);
    spec.surfaces.clear();
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const Fields f(surfaces[i], element(top.where("surfaces"), i), {"type", "pos", "area", "dcl", "axis"});
        const int type = checkedInteger(f.at("type"), f.where("type"), 0, kSurfaceTypes - 1);
        spec.surfaces.push_back({type, vec(f, "pos"),
                                 f.number("area", kArea_m2), f.number("dcl", 1.7, kCoefficient),
                                 surfaceAxis(f.text("axis", "xpos"), f.where("axis"))});
    }
}

// Needs three points, the fewest that can hold a vessel upright. Serves both gear positions with
// the same fallbacks, so hull points that give no friction get the wheel-like 1.6 and 0.1, not the
// default hull's 3.0.
std::vector<TouchdownPointSpec> readTouchdownPoints(const Fields& top, const char* key) {
    const nlohmann::json& points = checkedArray(top.at(key), top.where(key), 3, kMaxTouchdownPoints);
    std::vector<TouchdownPointSpec> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Fields f(points[i], element(top.where(key), i), {"pos", "stiffness", "damping", "lateral", "longitudinal"});
        out.push_back({vec(f, "pos"), f.number("stiffness", 1e6, kStiffness_Npm), f.number("damping", 1e5, kDamping_Nspm),
                       f.number("lateral", 1.6, kFriction), f.number("longitudinal", 0.1, kFriction)});
    }
    return out;
}

// A drag element: a drag area acting at a point of the vessel.
void readDragElement(const Fields& top, const char* key, DragElementSpec& drag) {
    // An absent key leaves the element untouched, and a present one changes only the members it
    // gives.
    if (!top.has(key)) return;
    const Fields f(top.at(key), top.where(key), {"pos", "factor"});
    if (f.has("pos")) drag.position_m = vec(f, "pos");
    drag.factor_m2 = f.number("factor", drag.factor_m2, kArea_m2);
}

// What the fields cannot show one at a time.
void validate(const VesselSpec& spec) {
    // Needed even after the readers' own checks, because a file may mix its parts with the
    // default's. One that lists a single tank but no thrusters keeps the default attitude
    // thrusters on tank 1, which no longer exists, and is refused here.
    for (const ThrusterSpec& t : spec.thrusters) {
        if (t.tank < 0 || t.tank >= static_cast<int>(spec.tanks.size())) {
            throw std::runtime_error("thruster tank index out of range");
        }
    }
    for (const auto& group : spec.groups) {
        for (int i : group) {
            if (i < 0 || i >= static_cast<int>(spec.thrusters.size())) {
                throw std::runtime_error("thruster group names a thruster that does not exist");
            }
        }
    }
    // Also catches a file whose groups leave out "hover", since readThrusters empties every group
    // first.
    if (spec.groups[kGroupHover].empty()) throw std::runtime_error("the vessel needs hover thrusters");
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
    // Per unit mass, in the order pitch, yaw, bank. At 22000 kg the pitch inertia is 15.5 × 22000
    // = 341000 kg·m².
    spec.pmi_m2 = {15.5, 22.1, 7.7};
    spec.crossSections_m2 = {53.0, 186.9, 25.9};
    spec.rotationDrag = {0.10, 0.13, 0.04};
    addAerodynamics(spec);
    addGear(spec);
    return spec;
}

VesselSpec readVessel(std::istream& in, const std::string& fileName) {
    VesselSpec spec = defaultVessel();
    try {
        const nlohmann::json j = parseStrictJson(in);
        // The complete list of keys a file may use. A new setting must be added here as well as
        // read below, or files that use it are refused.
        const Fields f(j, "", {"name", "emptyMass", "tanks", "thrusters", "groups", "pmi", "crossSections",
                               "rotationDrag", "wing", "fin", "surfaces", "fixedDrag", "speedBrakeDrag",
                               "speedBrake", "gearDrag", "retroCoverDrag", "gearRate", "retroCoverRate",
                               "touchdown", "touchdownGearUp"});
        spec.name = f.text("name", spec.name);
        spec.emptyMass_kg = f.number("emptyMass", spec.emptyMass_kg, kMass_kg);
        if (f.has("tanks")) readTanks(f, spec);
        // Either key alone leads here, and readThrusters asks for both: group indices mean nothing
        // without the thruster list they were written for.
        if (f.has("thrusters") || f.has("groups")) readThrusters(f, spec);
        if (f.has("pmi")) spec.pmi_m2 = vec(f, "pmi", kInertia_m2);
        if (f.has("crossSections")) spec.crossSections_m2 = vec(f, "crossSections", kArea_m2);
        if (f.has("rotationDrag")) spec.rotationDrag = vec(f, "rotationDrag", kRotationDrag);
        if (f.has("wing")) readAirfoil(f.at("wing"), "wing", spec.wing);
        if (f.has("fin")) readAirfoil(f.at("fin"), "fin", spec.fin);
        if (f.has("surfaces")) readSurfaces(f, spec);
        spec.fixedDragArea_m2 = f.number("fixedDrag", spec.fixedDragArea_m2, kArea_m2);
        // Read before the "speedBrake" object, whose factor falls back to this value. With
        // speedBrakeDrag 4 and an object giving only pos, the brake has factor 4 at that position;
        // a factor in the object wins.
        spec.speedBrake.factor_m2 = f.number("speedBrakeDrag", spec.speedBrake.factor_m2, kArea_m2);
        readDragElement(f, "speedBrake", spec.speedBrake);
        readDragElement(f, "gearDrag", spec.gearDrag);
        readDragElement(f, "retroCoverDrag", spec.retroCoverDrag);
        spec.gearLever.rate_pers = f.number("gearRate", spec.gearLever.rate_pers, kLeverRate_pers);
        spec.retroCoverLever.rate_pers = f.number("retroCoverRate", spec.retroCoverLever.rate_pers, kLeverRate_pers);
        if (f.has("touchdown")) spec.touchdownPoints = readTouchdownPoints(f, "touchdown");
        if (f.has("touchdownGearUp")) spec.touchdownPointsGearUp = readTouchdownPoints(f, "touchdownGearUp");
        validate(spec);
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, so they need their
        // own handler to reach the caller as the one type the header promises.
        throw std::runtime_error("vessel file '" + fileName + "': " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("vessel file '" + fileName + "': " + e.what());
    }
    return spec;
}

// Either form counts: a drag element with a factor above zero, or a lifting surface of the speed
// brake type. The default vessel has neither.
bool hasSpeedBrake(const VesselSpec& spec) {
    if (spec.speedBrake.factor_m2 > 0.0) return true;
    for (const ControlSurfaceSpec& s : spec.surfaces) {
        if (s.type == kSurfaceSpeedBrake) return true;
    }
    return false;
}

// Opening happens outside readVessel's try block, so its error does not get the file name prefix a
// second time.
VesselSpec loadVessel(const std::string& path) {
    std::ifstream file = openJsonFile(path, "vessel file");
    return readVessel(file, path);
}

// Counts the propellant loaded, not the capacity: 11000 + 10400 + 600 = 22000 kg for the default
// vessel.
double totalMass(const VesselSpec& spec) {
    double mass = spec.emptyMass_kg;
    for (const TankSpec& t : spec.tanks) mass += t.initial_kg;
    return mass;
}

}  // namespace kst::sim
