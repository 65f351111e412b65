#include "fly/fly_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "common/line_reader.h"
#include "common/number_option.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "fly/html_report.h"
#include "fly/record.h"
#include "fly/report_dir.h"
#include "fly/report.h"
#include "fly/trip.h"
#include "fly/trips_runner.h"
#include "fly/trip_recording.h"

namespace kst::tools {
namespace {

// What a trip may ask for; --help says so. Below the shortest step a trip of hours takes
// more than minutes to fly; above the longest the vessel's dynamics are no longer followed.
constexpr double kMinStep_s = 0.001;
constexpr double kMaxStep_s = 0.1;
constexpr double kMaxTimeLimit_s = 86400.0;
constexpr double kMaxHeading_deg = 360.0;
constexpr double kMaxAirborneAltitude_m = 1.0e6;
constexpr double kMaxAirborneSpeed_mps = 12000.0;  // beyond Earth's escape speed
constexpr std::size_t kMaxTripLineBytes = 4096;
// A trips file is read whole before the first trip flies; these keep what it may hold bounded.
constexpr int kMaxTripsLines = 100000;
constexpr std::size_t kMaxTrips = 1000;

// What one trip is asked to be, as typed.
struct TripArgs {
    std::string from = "Cape Canaveral:0";
    std::string to = "Habana:0";
    std::string airborne;  // "LAT,LNG,ALT,HEADING,SPEED"
    int mode = 3;
    double headingDeg = 0.0;
    double step_s = 1.0 / 60.0;
    double stepJitter_s = 0.0;
    double timeLimit_s = 4 * 3600.0;
    std::string vesselFile;
    std::string worldFile;
    std::string retroCovers = "open";  // or "closed": the pilot never opens them
    std::string gear = "worked";       // or "down": the pilot never raises it
    std::string propellant;            // "TANK:FRACTION,...": the tanks' loads at the start
    std::string pilot = "keys";        // or "buttons": the pilot works the display's buttons
    std::string host = "2016";         // or "2024": the host generation whose level rules apply
    bool flat = false;                 // every base at the mean radius, no terrain
    bool modeGiven = false, headingGiven = false;
};

struct Outputs {
    bool json = false;
    std::string telemetry;
    double telemetryInterval_s = 0.0;
    std::string mfd;
    std::string trips;
    int jobs = 0;  // 0: every processor
    bool wallClock = true;
    std::string report;
    std::string record;
    std::string effects;
};

// The options a trip line may carry as well as the command line.
struct FlightOptions {
    CLI::Option* mode;
    CLI::Option* heading;
};

FlightOptions addFlightOptions(CLI::App& app, TripArgs& a) {
    app.add_option("--airborne", a.airborne,
                   "Start in flight instead: LAT,LNG,ALT,HEADING,SPEED (degrees within ±90 and ±180, "
                   "m above the ground from 0 to 1000000, degrees, m/s airspeed from 0 to 12000)");
    FlightOptions o;
    o.mode = wholeNumberOption(
        app.add_option("--mode", a.mode, "With --airborne: the mode digit pressed before engaging (default 3, cruise)"));
    o.heading = numberOption(app.add_option("--heading", a.headingDeg,
                                            "Heading of the vessel standing on its start pad, degrees (-360 to 360)"));
    numberOption(app.add_option("--step", a.step_s, "Frame step, s (default 1/60; 0.001 to 0.1)"));
    numberOption(app.add_option("--step-jitter", a.stepJitter_s,
                                "Each frame's step drawn uniformly within ± this of --step, s, the same draws on every "
                                "run (default 0; from 0 to below --step, --step plus it at most 0.1)"));
    numberOption(
        app.add_option("--time-limit", a.timeLimit_s, "Simulated time limit, s (default 14400; above 0, at most 86400)"));
    app.add_option("--vessel", a.vesselFile,
                   "Vessel description, JSON of at most 64 MiB (default: the stock winged VTOL vessel)");
    app.add_option("--world", a.worldFile, "Bases and pads, JSON of at most 64 MiB (default: the built-in twelve bases)");
    app.add_option("--retro-covers", a.retroCovers,
                   "open (default): the pilot opens the retro covers before engaging; closed: never")
        ->check(CLI::IsMember({"open", "closed"}));
    app.add_option("--gear", a.gear,
                   "worked (default): the pilot raises and lowers the gear on the display's prompts; "
                   "down: never raised")
        ->check(CLI::IsMember({"worked", "down"}));
    app.add_option("--propellant", a.propellant,
                   "Load of the tanks at the start, TANK:FRACTION,... (tanks from 0, fractions of their "
                   "capacity, 0 to 1; tanks not named keep the vessel's own load)");
    app.add_option("--pilot", a.pilot,
                   "keys (default): the pilot selects and engages with the display's keys; "
                   "buttons: with its buttons (a mode digit in flight stays a key)")
        ->check(CLI::IsMember({"keys", "buttons"}));
    app.add_option("--host", a.host,
                   "2016 (default): level increments are not limited, as in the host the 32-bit module is "
                   "built for; 2024: each increment keeps the level within 0..1, as later hosts do")
        ->check(CLI::IsMember({"2016", "2024"}));
    app.add_flag("--flat", a.flat, "Every base at the mean radius and no terrain, as a world of elevations 0")
        ->disable_flag_override();
    return o;
}

void noteGiven(const FlightOptions& o, TripArgs& a) {
    a.modeGiven = a.modeGiven || o.mode->count() > 0;
    a.headingGiven = a.headingGiven || o.heading->count() > 0;
}

// Arguments CLI11 left over, in the order they were typed.
void refuseExtras(const std::vector<std::string>& extras) {
    if (extras.empty()) return;
    std::string list;
    for (const std::string& e : extras) list += " " + e;
    throw std::runtime_error("unexpected arguments:" + list);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A count from 0, a whole number; beyond int's range is an error, not a wrap.
int count(const std::string& number, const std::string& what, const std::string& text) {
    const std::optional<long long> value = parseWholeNumber(number);
    if (!value) throw std::runtime_error(what + " in '" + text + "' is not a whole number");
    if (*value < 0 || *value > std::numeric_limits<int>::max()) {
        throw std::runtime_error(what + " in '" + text + "' is out of range");
    }
    return static_cast<int>(*value);
}

// "NAME[:PAD]" with NAME a base's name (any case), the start of exactly one base's name, or
// its index; PAD counts from 0.
Place parsePlace(const std::string& text, const std::vector<sim::Base>& bases) {
    std::string name = text;
    int pad = 0;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        name = text.substr(0, colon);
        const std::string padText = text.substr(colon + 1);
        pad = count(padText, "pad", text);
    }
    const std::string wanted = lower(name);
    int found = -1, matches = 0;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const std::string candidate = lower(bases[i].name);
        if (candidate == wanted) return {static_cast<int>(i), pad};
        if (candidate.rfind(wanted, 0) == 0) {
            found = static_cast<int>(i);
            ++matches;
        }
    }
    if (matches == 1) return {found, pad};
    if (isNumberText(name)) {
        const int index = count(name, "base index", text);
        if (index < static_cast<int>(bases.size())) return {index, pad};
    }
    std::string known;
    for (const sim::Base& b : bases) known += (known.empty() ? "" : ", ") + b.name;
    throw std::runtime_error((matches > 1 ? "ambiguous base '" : "unknown base '") + name + "' (bases: " + known + ")");
}

// One figure of --airborne; blanks around it are separators.
double finiteNumber(const std::string& field, const std::string& text) {
    const std::size_t first = field.find_first_not_of(" \t");
    const std::size_t last = field.find_last_not_of(" \t");
    const std::optional<double> value =
        first == std::string::npos ? std::nullopt : parseNumber(std::string_view(field).substr(first, last - first + 1));
    if (!value || !std::isfinite(*value)) {
        throw std::runtime_error("--airborne wants LAT,LNG,ALT,HEADING,SPEED as finite numbers, got '" + text + "'");
    }
    return *value;
}

void checkWithin(double value, double min, double max, const std::string& what) {
    if (!(std::isfinite(value) && value >= min && value <= max)) {
        std::ostringstream message;
        message << what << " must be " << min << " to " << max << ", got " << numberText(value);
        throw std::runtime_error(message.str());
    }
}

// Positions beyond the poles or the date line are refused, not wrapped: a typo should not
// fly the vessel somewhere else.
Airborne parseAirborne(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (fields.size() != 5 || text.back() == ',') {
        throw std::runtime_error("--airborne wants LAT,LNG,ALT,HEADING,SPEED, got '" + text + "'");
    }
    Airborne a;
    a.latitudeDeg = finiteNumber(fields[0], text);
    a.longitudeDeg = finiteNumber(fields[1], text);
    a.altitude_m = finiteNumber(fields[2], text);
    a.headingDeg = finiteNumber(fields[3], text);
    a.airspeed_mps = finiteNumber(fields[4], text);
    checkWithin(a.latitudeDeg, -90.0, 90.0, "--airborne latitude");
    checkWithin(a.longitudeDeg, -180.0, 180.0, "--airborne longitude");
    checkWithin(a.altitude_m, 0.0, kMaxAirborneAltitude_m, "--airborne altitude");
    checkWithin(a.headingDeg, -kMaxHeading_deg, kMaxHeading_deg, "--airborne heading");
    checkWithin(a.airspeed_mps, 0.0, kMaxAirborneSpeed_mps, "--airborne speed");
    return a;
}

// Options that would do nothing, and numbers out of their bounds.
void checkTrip(const TripArgs& a) {
    if (a.airborne.empty() && a.modeGiven) throw std::runtime_error("--mode does nothing without --airborne");
    if (!a.airborne.empty() && a.headingGiven) {
        throw std::runtime_error("--heading is for a start on a pad; with --airborne the heading is its fourth figure");
    }
    checkWithin(a.headingDeg, -kMaxHeading_deg, kMaxHeading_deg, "--heading");
    checkWithin(a.step_s, kMinStep_s, kMaxStep_s, "--step");
    if (!(a.stepJitter_s >= 0.0 && a.stepJitter_s < a.step_s && a.step_s + a.stepJitter_s <= kMaxStep_s)) {
        std::ostringstream message;
        message << "--step-jitter must be from 0 to below --step (" << a.step_s << " s), with --step plus it at most "
                << kMaxStep_s << " s, got " << numberText(a.stepJitter_s);
        throw std::runtime_error(message.str());
    }
    if (!(a.timeLimit_s > 0.0 && a.timeLimit_s <= kMaxTimeLimit_s)) {
        std::ostringstream message;
        message << "--time-limit must be above 0 and at most " << kMaxTimeLimit_s << " s, got "
                << numberText(a.timeLimit_s);
        throw std::runtime_error(message.str());
    }
    checkWithin(a.mode, 0, 9, "--mode");
}

// "TANK:FRACTION,..." as a start scenario gives its tank levels; each tank at most once.
void loadPropellant(const std::string& text, sim::VesselSpec& vessel) {
    const std::string form = "--propellant wants TANK:FRACTION,... (tanks from 0 to " +
                             std::to_string(vessel.tanks.size() - 1) + ", fractions 0 to 1), got '" + text + "'";
    std::vector<bool> named(vessel.tanks.size(), false);
    std::stringstream in(text);
    std::string item;
    int items = 0;
    while (std::getline(in, item, ',')) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || !parseWholeNumber(item.substr(0, colon))) throw std::runtime_error(form);
        const int tank = count(item.substr(0, colon), "tank", text);
        const std::optional<double> number = parseNumber(item.substr(colon + 1));
        const double fraction = number.value_or(-1.0);
        if (!(fraction >= 0.0 && fraction <= 1.0) || tank >= static_cast<int>(vessel.tanks.size()) || named[tank]) {
            throw std::runtime_error(form);
        }
        named[tank] = true;
        vessel.tanks[tank].initial_kg = fraction * vessel.tanks[tank].capacity_kg;
        ++items;
    }
    if (items == 0 || text.back() == ',') throw std::runtime_error(form);
}

// Vessel and world files already read, by the name they were given: a list of trips naming
// one file on every line reads it once (a pipe can only be read once at all).
struct LoadedFiles {
    std::map<std::string, sim::VesselSpec> vessels;
    std::map<std::string, std::vector<sim::Base>> worlds;
};

template <typename Loaded, typename Load>
const Loaded& loadOnce(std::map<std::string, Loaded>& loaded, const std::string& path, Load load) {
    auto found = loaded.find(path);
    if (found == loaded.end()) found = loaded.emplace(path, load(path)).first;
    return found->second;
}

TripSetup makeSetup(const TripArgs& a, const Outputs& out, LoadedFiles* loaded = nullptr) {
    checkTrip(a);
    TripSetup s;
    if (!a.vesselFile.empty()) {
        s.vessel = loaded != nullptr ? loadOnce(loaded->vessels, a.vesselFile, sim::loadVessel)
                                     : sim::loadVessel(a.vesselFile);
    }
    if (!a.propellant.empty()) loadPropellant(a.propellant, s.vessel);
    if (!a.worldFile.empty()) {
        s.bases = loaded != nullptr ? loadOnce(loaded->worlds, a.worldFile, sim::loadBases) : sim::loadBases(a.worldFile);
    }
    if (a.flat) {
        for (sim::Base& b : s.bases) b.elevation_m = 0.0;
    }
    s.host = a.host == "2024" ? sim::HostGeneration::Host2024 : sim::HostGeneration::Host2016;
    s.to = parsePlace(a.to, s.bases);
    if (!a.airborne.empty()) {
        s.airborne = true;
        s.air = parseAirborne(a.airborne);
        s.airborneMode = a.mode;
    } else {
        s.from = parsePlace(a.from, s.bases);
    }
    s.startHeadingDeg = a.headingDeg;
    s.pilot.opensRetroCovers = a.retroCovers == "open";
    s.pilot.raisesGear = a.gear == "worked";
    s.pilot.usesButtons = a.pilot == "buttons";
    s.step_s = a.step_s;
    s.stepJitter_s = a.stepJitter_s;
    s.timeLimit_s = a.timeLimit_s;
    s.telemetryPath = out.telemetry;
    s.telemetryInterval_s = out.telemetryInterval_s;
    s.mfdPath = out.mfd;
    s.recordPath = out.record;
    s.effectsPath = out.effects;
    s.progress = isatty(STDERR_FILENO) != 0;
    return s;
}

// Words of a trips line; double quotes group words with blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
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
    TripArgs a = defaults;
    CLI::App app{"trip"};
    app.allow_extras();
    app.add_option("from", a.from)->required();
    app.add_option("to", a.to)->required();
    const FlightOptions options = addFlightOptions(app, a);
    std::vector<std::string> args = words(line);
    std::reverse(args.begin(), args.end());  // CLI11 takes its arguments last first
    app.parse(args);
    refuseExtras(app.remaining());
    noteGiven(options, a);
    return a;
}

// A file named on a trips line is found relative to the trips file.
std::string besideTrips(const std::string& tripsPath, const std::string& file) {
    if (file.empty() || file.front() == '/') return file;
    const std::size_t slash = tripsPath.rfind('/');
    return slash == std::string::npos ? file : tripsPath.substr(0, slash + 1) + file;
}

// A list of trips as read: each set up, and every file it reads (which no output may be).
struct TripList {
    std::vector<TripSetup> setups;
    std::vector<std::string> inputs;
};

// A byte-order mark at the start of a text file is no part of its first line.
void dropByteOrderMark(std::string& line) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
}

// Each trip of a trips file, set up, or an error naming the file and line. The list is read
// whole before anything flies, within kMaxTripsLines lines and kMaxTrips trips.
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
            if (number == 1) dropByteOrderMark(line);
            const std::size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#') continue;
            if (list.setups.size() == kMaxTrips) {
                throw std::runtime_error("more than " + std::to_string(kMaxTrips) + " trips");
            }
            TripArgs trip = parseTripLine(line, defaults);
            if (trip.vesselFile != defaults.vesselFile) trip.vesselFile = besideTrips(path, trip.vesselFile);
            if (trip.worldFile != defaults.worldFile) trip.worldFile = besideTrips(path, trip.worldFile);
            list.setups.push_back(makeSetup(trip, Outputs{}, &loaded));
            for (const std::string& input : {trip.vesselFile, trip.worldFile}) {
                if (!input.empty() && std::find(list.inputs.begin(), list.inputs.end(), input) == list.inputs.end()) {
                    list.inputs.push_back(input);
                }
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (list.setups.empty()) throw std::runtime_error("trips file '" + path + "' lists no trips");
    return list;
}

// With a list of trips, what applies to one trip only would silently do nothing.
void checkTripsOptions(const CLI::App& fly) {
    for (const char* name :
         {"--from", "--to", "--airborne", "--telemetry", "--telemetry-interval", "--mfd", "--record", "--effects"}) {
        if (fly.count(name) > 0) {
            throw std::runtime_error(std::string(name) + " does nothing with --trips (give trips and their options in the file)");
        }
    }
}

void checkOneTripOptions(const CLI::App& fly, const TripArgs& a, const Outputs& out) {
    if (!a.airborne.empty() && fly.count("--from") > 0) {
        throw std::runtime_error("--from does nothing with --airborne (the trip starts in flight)");
    }
    if (fly.count("--telemetry-interval") > 0 && out.telemetry.empty()) {
        throw std::runtime_error("--telemetry-interval does nothing without --telemetry");
    }
    if (!(std::isfinite(out.telemetryInterval_s) && out.telemetryInterval_s >= 0.0) ||
        (out.telemetryInterval_s > 0.0 && out.telemetryInterval_s < a.step_s)) {
        std::ostringstream message;
        message << "--telemetry-interval must be 0 (every frame) or at least the frame step (" << a.step_s
                << " s), got " << numberText(out.telemetryInterval_s);
        throw std::runtime_error(message.str());
    }
    refuseSharedPaths({out.telemetry, out.mfd, out.report, out.record, out.effects}, {a.vesselFile, a.worldFile});
}

std::string summaryText(const TripResult& r) {
    std::ostringstream text;
    printSummary(text, r);
    return text.str();
}

// Each worker records its trip and writes its page; the pages take their names once every
// trip has flown.
TripHooks reportHooks(ReportSet& report) {
    auto recording = std::make_shared<std::unique_ptr<TripRecording>>();
    TripHooks hooks;
    hooks.prepare = [recording](std::size_t, TripSetup& setup) {
        *recording = std::make_unique<TripRecording>(setup);
        setup.observer = recording->get();
    };
    hooks.finish = [recording, &report](std::size_t trip, const Trip& flown, const TripResult& r) {
        report.writePage(trip, tripPageHtml(flown.setup(), r, **recording, summaryText(r)));
    };
    return hooks;
}

int flyTrips(const TripArgs& defaults, const Outputs& out) {
    std::vector<TripSetup> setups;
    std::unique_ptr<ReportSet> report;
    try {
        TripList list = readTrips(out.trips, defaults);
        setups = std::move(list.setups);
        for (TripSetup& setup : setups) setup.progress = false;
        if (!out.report.empty()) report = std::make_unique<ReportSet>(out.report, setups.size(), list.inputs);
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << e.what() << "\n";
        return 2;
    }
    const int jobs = out.jobs > 0 ? out.jobs : availableProcessors();
    std::vector<TripRun> runs;
    try {
        runs = flyTripsInWorkers(std::move(setups), jobs, isatty(STDERR_FILENO) != 0,
                                 report ? reportHooks(*report) : TripHooks{});
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << e.what() << "\n";
        return 2;
    }
    std::vector<TripResult> results;
    bool failed = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].flown) {
            std::cerr << "kst fly: trip " << i + 1 << ": " << runs[i].error << "\n";
            failed = true;
        }
        results.push_back(runs[i].result);
    }
    if (failed) return 2;
    if (out.json) {
        nlohmann::json j = nlohmann::json::array();
        for (const TripResult& r : results) j.push_back(summaryJson(r));
        std::cout << j.dump(2) << "\n";
    } else {
        printTripsTable(std::cout, results, out.wallClock);
    }
    if (report) {
        try {
            report->commit(results);
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << e.what() << "\n";
            return 2;
        }
    }
    if (!finishStandardOutput("kst fly")) return 2;
    const bool allOnPad = std::all_of(results.begin(), results.end(),
                                      [](const TripResult& r) { return r.outcome == Outcome::LandedOnPad; });
    return allOnPad ? 0 : 1;
}

// Answers of the simulated host that the script host cannot be made to give: the record's
// replay may then part from the trip.
void warnUnrecordable(const ScriptRecorder* recording) {
    if (recording == nullptr || recording->unrecordable() == 0) return;
    std::cerr << "kst fly: warning: the record cannot carry " << recording->unrecordable()
              << " answers of the simulated host; the first: " << recording->firstUnrecordable() << "\n";
}

int flyOne(const TripArgs& a, const Outputs& out) {
    std::unique_ptr<TripRecording> recording;
    std::unique_ptr<OutputFile> report;
    std::unique_ptr<Trip> trip;
    try {
        TripSetup setup = makeSetup(a, out);
        if (!out.report.empty()) {
            report = std::make_unique<OutputFile>(out.report);
            recording = std::make_unique<TripRecording>(setup);
            setup.observer = recording.get();
        }
        trip = std::make_unique<Trip>(std::move(setup));
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << e.what() << "\n";
        return 2;
    }
    TripResult r;
    try {
        r = trip->run();
    } catch (const OutputError& e) {
        trip.reset();  // removes what the other outputs had written
        std::cerr << (isatty(STDERR_FILENO) != 0 ? "\n" : "") << "kst fly: " << e.what() << "\n";
        return 2;
    }
    std::string error;
    if (!trip->finishRecording(error)) {
        std::cerr << "kst fly: " << error << "\n";
        return 2;
    }
    warnUnrecordable(trip->recording());
    if (out.json) {
        std::cout << summaryJson(r).dump(2) << "\n";
    } else {
        printSummary(std::cout, r);
    }
    if (report) {
        try {
            report->write(tripPageHtml(trip->setup(), r, *recording, summaryText(r)));
            report->commit();
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << e.what() << "\n";
            return 2;
        }
    }
    if (!finishStandardOutput("kst fly")) return 2;
    return r.outcome == Outcome::LandedOnPad ? 0 : 1;
}

}  // namespace

void addFlyCommand(CLI::App& app, int& status) {
    CLI::App* fly = app.add_subcommand("fly", "Fly a whole trip on the simulated host");
    fly->footer(kNumberSyntaxHelp);
    fly->allow_extras();
    auto args = std::make_shared<TripArgs>();
    auto out = std::make_shared<Outputs>();
    fly->add_option("--from", args->from, "Start base and pad, NAME[:PAD] (default \"Cape Canaveral:0\")");
    fly->add_option("--to", args->to, "Destination base and pad, NAME[:PAD] (default Habana:0)");
    const FlightOptions flight = addFlightOptions(*fly, *args);
    fly->add_flag("--json", out->json, "Print the summary as JSON")->disable_flag_override();
    fly->add_option("--telemetry", out->telemetry, "Write one CSV row per frame (or per --telemetry-interval)");
    numberOption(fly->add_option(
        "--telemetry-interval", out->telemetryInterval_s,
        "Seconds of simulated time between rows: 0 (every frame, the default) or at least the frame step"));
    fly->add_option("--mfd", out->mfd, "Keep every redrawn display page, as text, in this file");
    CLI::Option* trips = fly->add_option(
        "--trips", out->trips,
        "Fly every trip of this file (FROM TO [options] per line; at most 1000 trips, 100000 lines of at most "
        "4096 bytes); print a table");
    wholeNumberOption(fly->add_option("--jobs", out->jobs,
                                      "With --trips: trips flown at once, each in a process of its own "
                                      "(default: one for each processor)"))
        ->check(CLI::Range(1, 1024))
        ->needs(trips);
    fly->add_flag("!--no-wall-clock", out->wallClock,
                  "With --trips: leave out the table's wall-clock speed column, so that runs compare byte for byte")
        ->needs(trips);
    fly->add_option("--record", out->record, "Write the trip as a host script for kst replay (JSON lines)");
    fly->add_option("--effects", out->effects,
                    "Write what the module did to the host, as kst replay logs it (JSON lines)");
    fly->add_option("--report", out->report,
                    "Write the trip as a self-contained HTML page to this file; with --trips, one page per trip "
                    "and index.html into this existing directory");
    fly->callback([&status, fly, flight, args, out] {
        cleanUpOnSignal();
        try {
            refuseExtras(fly->remaining());
            noteGiven(flight, *args);
            if (out->trips.empty()) {
                checkOneTripOptions(*fly, *args, *out);
            } else {
                checkTripsOptions(*fly);
            }
        } catch (const std::exception& e) {
            std::cerr << "kst fly: " << e.what() << "\n";
            status = 2;
            return;
        }
        status = out->trips.empty() ? flyOne(*args, *out) : flyTrips(*args, *out);
    });
}

}  // namespace kst::tools
