// Gear and retro covers: a lever the pilot moves to one end or the other, and a position that
// follows it at the part's own rate, from 0 (up, closed) to 1 (down, open).
#pragma once

#include "sim/vessel_config.h"

namespace kst::sim {

struct LeverInput {
    double position = 0.0;  // 0..1
    bool deployed = false;  // lever towards 1
    double step_s = 0.0;
    const LeverSpec* spec = nullptr;
};

struct LeverOutput {
    double position = 0.0;
    bool fullyDeployed = false;  // exactly at 1
};

LeverOutput moveLever(const LeverInput& in);

}  // namespace kst::sim
