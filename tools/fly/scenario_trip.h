// What a host scenario file makes of a trip: the stock vessel's start as the host loads it
// (tank levels, then the placement, then the pad touchdown of a BASE placement), the
// cockpit the pilot finds, the displays the scenario opens and the module's own block, whose
// selected base and pad are the trip's destination.
#pragma once

#include <vector>

#include "fly/scenario_file.h"
#include "fly/trip.h"
#include "sim/bases.h"
#include "sim/simulation.h"

namespace kst::tools {

struct ScenarioTrip {
    sim::StartState start;
    sim::ScenarioStart scenario;
    Place from;               // the pad the vessel stands on, or the nearest one
    bool fromOnPad = false;   // placed with BASE, or with POS within a pad's radius
    bool hasDestination = false;  // the module's block selects a base and a pad
    Place destination;
    // The cockpit the host opens has the retro-cover switch: a 2D panel or the virtual
    // cockpit. Without either block the host opens the glass cockpit, which has none.
    bool coverSwitch = false;
    std::vector<ScenarioIgnored> ignored;  // what the simulated host does not model
};

// The scenario's trip on `bases`; `vessel` gets the scenario's tank levels (tanks the
// scenario does not name start full, as the host creates them). Throws std::runtime_error
// "FILE:LINE: ..." for a line the simulated host models but cannot take: a base that does not
// exist, a pad out of range, a tank the vessel lacks, a number that does not parse, a vessel
// that is not the stock one or not landed on Earth.
ScenarioTrip scenarioTrip(const ScenarioFile& file, const std::vector<sim::Base>& bases, sim::VesselSpec& vessel,
                          bool refuelOnPad);

}  // namespace kst::tools
