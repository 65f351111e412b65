// `kst fly --report`: a trip as one self-contained HTML page (its charting library, script and
// data inside it), and for a list of trips one page each and an index page.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "fly/trip.h"
#include "fly/trip_recording.h"

namespace kst::tools {

// The pages of a list of trips and their index, in one directory. Every file is opened (as
// a .part) before the trips fly; a worker writes its trip's page through the file opened
// here, and commit writes the index and names them all. Throws OutputError naming the file.
class ReportSet {
public:
    // Refuses DIR unless it is an existing directory.
    ReportSet(const std::string& dir, std::size_t trips);

    static std::string pageName(std::size_t trip);  // trip-01.html for the first
    // Writes and flushes the trip's page; in the worker that flew it.
    void writePage(std::size_t trip, const std::string& html);
    void commit(const std::vector<TripResult>& results);

private:
    std::vector<std::unique_ptr<OutputFile>> pages_;
    std::unique_ptr<OutputFile> index_;
};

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
