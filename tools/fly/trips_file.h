// A trips file: one trip a line, FROM TO [options], read whole before the first trip flies.
#pragma once

#include <string>
#include <vector>

#include "fly/trip.h"
#include "fly/trip_args.h"

namespace kst::tools {

// A list of trips as read: each set up, and every file it reads (which no output may be).
struct TripList {
    std::vector<TripSetup> setups;
    std::vector<std::string> inputs;
};

// Each trip of a trips file, set up, or an error naming the file and line. The list is read
// whole before anything flies, within 100000 lines of at most 4096 bytes and 1000 trips.
// Options a line leaves out are those of `defaults`.
TripList readTrips(const std::string& path, const TripArgs& defaults);

}  // namespace kst::tools
