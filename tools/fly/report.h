// How `kst fly` prints a trip's summary and a list of trips.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fly/trip_result.h"

namespace kst::tools {

const char* modeName(int mode);
// The "Modes flown" lines: a run of alternations between two modes folds into one line.
std::vector<std::string> modeLines(const std::vector<ModeEntry>& modes);
// Why a trip did not land on its pad, in one line; empty when it did.
std::string failureReason(const TripResult& r);
void printSummary(std::ostream& out, const TripResult& r);
nlohmann::json summaryJson(const TripResult& r);
// One row a trip, in the given order, and a closing count. Without the wall-clock column two
// runs of the same trips print the same bytes.
void printTripsTable(std::ostream& out, const std::vector<TripResult>& results, bool wallClock = true);

// The whole result as JSON and back, figure for figure (how a worker process hands it over).
nlohmann::json resultToJson(const TripResult& r);
TripResult resultFromJson(const nlohmann::json& j);

}  // namespace kst::tools
