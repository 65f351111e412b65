// A scenario file as the host writes one at a quicksave: the date, the focus vessel, the
// cockpit, the displays showing the module's mode with the mode's own lines, the stock
// vessel's block (in flight or landed, its tanks, its thrusters' stored levels, its gear and
// covers) and the module's block from its save entry.
#pragma once

#include <string>

#include "sim/simulation.h"

namespace kst::tools {

constexpr const char* kSavedVesselName = "GL-01";

// The scenario's text now; `description` goes into its BEGIN_DESC block.
std::string savedScenarioText(sim::Simulation& sim, const std::string& description);

}  // namespace kst::tools
