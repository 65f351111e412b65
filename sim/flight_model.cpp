/*
 * Builds the specification of a stock vessel by editing a copy of the default one. The easy model
 * returns that copy untouched. The complex model overwrites main and hover thrust, adds a pressure
 * loss to three engine groups and changes the first tank's load.
 */
#include "sim/flight_model.h"

namespace kst::sim {
namespace {

// The complex model's figures, from the stock vessel's own code.
constexpr double kComplexMain_N = 1.6e5;
constexpr double kComplexFrontHover_N = 1.1e5;
constexpr double kComplexRearHover_N = 36267.0;  // 0.3297 of the front one
constexpr double kComplexPressureLoss = 0.2;     // of thrust and exhaust velocity at 101.4 kPa
constexpr double kComplexMainLoad_kg = 3000.0;

// The first member listed in the group takes front_N and every later one rear_N, so the order of
// the group's list decides which engine counts as the front one.
void setGroupThrust(VesselSpec& spec, int group, double front_N, double rear_N) {
    const std::vector<int>& members = spec.groups[static_cast<std::size_t>(group)];
    for (std::size_t i = 0; i < members.size(); ++i) {
        spec.thrusters[static_cast<std::size_t>(members[i])].maxThrust_N = i == 0 ? front_N : rear_N;
    }
}

}  // namespace

VesselSpec stockVessel(FlightModel model) {
    VesselSpec spec = defaultVessel();
    if (model == FlightModel::Easy) return spec;
    spec.name = "winged VTOL (realistic thrust)";
    setGroupThrust(spec, kGroupMain, kComplexMain_N, kComplexMain_N);
    setGroupThrust(spec, kGroupHover, kComplexFrontHover_N, kComplexRearHover_N);
    // Retro engines keep their default thrust and gain only the pressure loss.
    for (int group : {kGroupMain, kGroupRetro, kGroupHover}) {
        for (int i : spec.groups[static_cast<std::size_t>(group)]) {
            spec.thrusters[static_cast<std::size_t>(i)].pressureLoss = kComplexPressureLoss;
        }
    }
    spec.tanks[0].initial_kg = kComplexMainLoad_kg;
    return spec;
}

}  // namespace kst::sim
