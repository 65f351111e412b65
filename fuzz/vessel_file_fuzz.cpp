// Any bytes as a vessel file: refused with a message, or a vessel that flies a second
// (standing, and in flight) without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/sim_vessel.h"
#include "sim/vessel_config.h"

namespace {

constexpr double kStep_s = 1.0 / 60.0;
constexpr int kFrames = 60;

void fly(const kst::sim::VesselSpec& spec, bool landed) {
    kst::sim::StartState start;
    start.landed = landed;
    start.altitude_m = 1000.0;
    start.airspeed_mps = 200.0;
    kst::sim::SimVessel vessel(spec, start, 0.0);
    vessel.setThrusterGroupLevel(kst::sim::kGroupHover, 1.0);
    for (int surface = 0; surface < kst::sim::kSurfaceTypes; ++surface) vessel.setControlSurfaceLevel(surface, 1.0);
    for (int i = 0; i < kFrames; ++i) vessel.step(i * kStep_s, kStep_s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kst::sim::VesselSpec spec;
    try {
        spec = kst::sim::readVessel(in, "fuzz.json");
    } catch (const std::runtime_error&) {
        return 0;
    }
    fly(spec, true);
    fly(spec, false);
    return 0;
}
