/*
 * Turns a text file of trips into checked setups, one for each line that is neither blank nor a #
 * comment. A line is split into words, parsed by CLI11 over a copy of the command line's
 * arguments, has its file names resolved, and goes to makeSetup. The lines share one LoadedFiles,
 * while the list also gathers the path of the trips file and of each distinct input. The first bad
 * line ends the whole read, its path and number put before the message.
 */
#include "fly/trips_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>
#include <stdexcept>

#include "common/line_reader.h"
#include "common/name_option.h"

namespace kst::tools {
namespace {

constexpr std::size_t kMaxTripLineBytes = 4096;
// A trips file is read whole before the first trip flies; these keep what it may hold bounded.
constexpr int kMaxTripsLines = 100000;
constexpr std::size_t kMaxTrips = 1000;

// Words of a trips line; double quotes group words with blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    // `any` records that a word has begun even if it is still empty, so "" yields an empty word,
    // and New" "York becomes the single word New York.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (quoted) throw std::runtime_error("unclosed quote");
    if (any) out.push_back(word);
    return out;
}

TripArgs parseTripLine(const std::string& line, const TripArgs& defaults) {
    // The options write straight into this copy, so whatever the line leaves out keeps the command
    // line's value.
    TripArgs a = defaults;
    CLI::App app{"trip"};
    app.allow_extras();
    CLI::Option* from = nameOption(app.add_option("from", a.from), "a base needs a name");
    CLI::Option* to = nameOption(app.add_option("to", a.to), "a base needs a name");
    const FlightOptions options = addFlightOptions(app, a);
    std::vector<std::string> args = words(line);
    std::reverse(args.begin(), args.end());  // CLI11 takes its arguments last first
    app.parse(args);
    refuseExtras(app.remaining());
    noteGiven(options, a);
    // Counts this line's own words only; a FROM inherited from the defaults does not satisfy the
    // check below.
    a.fromGiven = from->count() > 0;
    a.toGiven = to->count() > 0;
    // A scenario is the trip's start and names its destination.
    if (a.scenario.empty() && !(a.fromGiven && a.toGiven)) throw std::runtime_error("a trip wants FROM and TO, or --scenario FILE");
    if (!a.scenario.empty() && (a.fromGiven || a.toGiven)) {
        throw std::runtime_error("a trip of --scenario takes no FROM or TO: the scenario places the vessel and selects the destination");
    }
    return a;
}

// A file named on a trips line is found relative to the trips file.
std::string besideTrips(const std::string& tripsPath, const std::string& file) {
    // With trips file runs/list.txt, a.cfg becomes runs/a.cfg; an absolute name stays as it is.
    if (file.empty() || file.front() == '/') return file;
    const std::size_t slash = tripsPath.rfind('/');
    return slash == std::string::npos ? file : tripsPath.substr(0, slash + 1) + file;
}

// A byte-order mark at the start of a text file is no part of its first line.
void dropByteOrderMark(std::string& line) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
}

}  // namespace

TripList readTrips(const std::string& path, const TripArgs& defaults) {
    std::ifstream file;
    openInput(file, path, "trips file");
    TripList list;
    list.inputs.push_back(path);
    LoadedFiles loaded;
    std::string line;
    for (int number = 1;; ++number) {
        try {
            if (!readLine(file, line, kMaxTripLineBytes)) break;
            if (number > kMaxTripsLines) {
                throw std::runtime_error("more than " + std::to_string(kMaxTripsLines) + " lines");
            }
            // Must come before the search for the first character, or a leading # would be missed.
            if (number == 1) dropByteOrderMark(line);
            const std::size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#') continue;
            // Tested only on a line that holds a trip, so comments may still follow the
            // thousandth.
            if (list.setups.size() == kMaxTrips) {
                throw std::runtime_error("more than " + std::to_string(kMaxTrips) + " trips");
            }
            TripArgs trip = parseTripLine(line, defaults);
            // A name still equal to the default came from the command line and is not moved beside
            // the trips file.
            if (trip.vesselFile != defaults.vesselFile) trip.vesselFile = besideTrips(path, trip.vesselFile);
            if (trip.worldFile != defaults.worldFile) trip.worldFile = besideTrips(path, trip.worldFile);
            if (trip.scenario != defaults.scenario) trip.scenario = besideTrips(path, trip.scenario);
            list.setups.push_back(makeSetup(trip, &loaded));
            for (const std::string& input : {trip.vesselFile, trip.worldFile, trip.scenario}) {
                if (!input.empty() && std::find(list.inputs.begin(), list.inputs.end(), input) == list.inputs.end()) {
                    list.inputs.push_back(input);
                }
            }
        } catch (const std::bad_alloc&) {
            // bad_alloc is itself a std::exception, so it must be caught first to pass through
            // unchanged.
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (list.setups.empty()) throw std::runtime_error("trips file '" + path + "' lists no trips");
    return list;
}

}  // namespace kst::tools
