// How `kst fly` prints a trip's summary and a list of trips.
#pragma once

#include <iosfwd>
#include <vector>

#include <nlohmann/json.hpp>

#include "fly/trip.h"

namespace kst::tools {

const char* modeName(int mode);
void printSummary(std::ostream& out, const TripResult& r);
nlohmann::json summaryJson(const TripResult& r);
void printTripsTable(std::ostream& out, const std::vector<TripResult>& results);

}  // namespace kst::tools
