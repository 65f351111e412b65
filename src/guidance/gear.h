// How the landing gear stands, read from where the vessel meets the ground.
#pragma once

#include "host/host.h"

namespace kst {

enum class GearReading {
    Down,     // the vessel stands level on its first three touchdown points: its wheels
    NotDown,  // they lie at different heights: the hull's points, the gear up or moving
    Unknown,  // the three points span no triangle: the host gives none
};

GearReading readGear(const host::Vessel& vessel);

}  // namespace kst
