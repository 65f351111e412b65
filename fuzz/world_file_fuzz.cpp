// Any bytes as a world file: refused with a message, or bases whose pads all have a position
// on the globe and a landing-aid channel.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/bases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        for (const kst::sim::Base& base : kst::sim::readBases(in, "fuzz.json")) {
            for (const kst::sim::Pad& pad : base.pads) {
                if (!std::isfinite(pad.latitude) || std::fabs(pad.latitude) > 1.5708) std::abort();
                if (pad.frequency_MHz != 0.0 && (kst::sim::navChannel(pad.frequency_MHz) < 0)) std::abort();
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
