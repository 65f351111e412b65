// Any bytes as a world file: refused with a message, or bases whose pads all have a position
// on the globe and a landing-aid channel, and whose terrain is either refused (bases too close
// at different elevations) or puts every pad on the ground at its base's elevation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/bases.h"
#include "sim/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const std::vector<kst::sim::Base> bases = kst::sim::readBases(in, "fuzz.json");
        for (const kst::sim::Base& base : bases) {
            for (const kst::sim::Pad& pad : base.pads) {
                if (!std::isfinite(pad.latitude) || std::fabs(pad.latitude) > 1.5708) std::abort();
                if (pad.frequency_MHz != 0.0 && (kst::sim::navChannel(pad.frequency_MHz) < 0)) std::abort();
            }
        }
        const kst::sim::Terrain terrain(bases);
        for (const kst::sim::Base& base : bases) {
            const double ground_m = terrain.flat() ? 0.0 : base.elevation_m;
            for (const kst::sim::Pad& pad : base.pads) {
                if (terrain.elevation_m(pad.longitude, pad.latitude) != ground_m) std::abort();
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
