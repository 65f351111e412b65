// Any bytes as a host scenario file: refused with a "FILE:LINE: ..." message, or read into the
// trip it starts (the vessel's placement, tanks, cockpit and the module's destination) on the
// built-in bases, for both flight models' vessels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fly/scenario_file.h"
#include "fly/scenario_trip.h"
#include "sim/bases.h"
#include "sim/flight_model.h"

namespace {

// A refusal names the file and the line, as the pilot is told.
void checkRefusal(const std::runtime_error& error) {
    if (std::string(error.what()).rfind("fuzz.scn:", 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<kst::sim::Base> bases = kst::sim::builtInBases();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    kst::tools::ScenarioFile file;
    try {
        file = kst::tools::readScenario(in, "fuzz.scn");
    } catch (const std::runtime_error& error) {
        checkRefusal(error);
        return 0;
    }
    for (const auto model : {kst::sim::FlightModel::Easy, kst::sim::FlightModel::Complex}) {
        kst::sim::VesselSpec vessel = kst::sim::stockVessel(model);
        try {
            const kst::tools::ScenarioTrip trip = kst::tools::scenarioTrip(file, bases, vessel, true);
            const auto inRange = [&](const kst::tools::Place& place) {
                return place.base >= 0 && place.base < static_cast<int>(bases.size()) && place.pad >= 0 &&
                       place.pad < static_cast<int>(bases[place.base].pads.size());
            };
            if (!inRange(trip.from) || (trip.hasDestination && !inRange(trip.destination))) std::abort();
        } catch (const std::runtime_error& error) {
            checkRefusal(error);
        }
    }
    return 0;
}
