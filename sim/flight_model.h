// The stock vessel on each of the host's flight models: the launchpad's "Complex flight model"
// checkbox (Options > Vessel settings, ticked by default) picks the realistic thrust figures,
// unticked the easy ones.
#pragma once

#include "sim/vessel_config.h"

namespace kst::sim {

enum class FlightModel { Complex, Easy };

// The stock winged VTOL vessel on `model`. Easy: defaultVessel(), 11000 kg of propellant.
// Complex: 2 x 160 kN main, 110 kN front hover, main, retro and hover thrust falling by 20 %
// (and the exhaust velocity with it) at sea level; 3600 kg of propellant (3000 main, 600
// attitude), below the 14.9 t its hover engines lift at sea level.
VesselSpec stockVessel(FlightModel model);

}  // namespace kst::sim
