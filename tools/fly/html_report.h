// `kst fly --report`: a trip as one self-contained HTML page (its charting library, script and
// data inside it), and the index page of a list of trips.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fly/trip.h"
#include "fly/trip_recording.h"

namespace kst::tools {

// One trip's page. `summary` is the trip's text summary, shown as printed.
std::string tripPageHtml(const TripSetup& setup, const TripResult& result, const TripRecording& recording,
                         const std::string& summary);

struct IndexEntry {
    TripResult result;
    std::string page;  // file name beside the index
};
std::string indexPageHtml(const std::vector<IndexEntry>& trips);

// Text for a <script type="application/json"> element: nothing in it can end the element.
std::string scriptSafeJson(const std::string& json);
std::string htmlEscape(std::string_view text);

}  // namespace kst::tools
