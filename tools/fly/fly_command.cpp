#include "fly/fly_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "fly/report.h"
#include "fly/trip.h"
#include "fly/trips_runner.h"

namespace kst::tools {
namespace {

// What one trip is asked to be, as typed.
struct TripArgs {
    std::string from = "Cape Canaveral:0";
    std::string to = "Habana:0";
    std::string airborne;  // "LAT,LNG,ALT,HEADING,SPEED"
    int mode = 3;
    double headingDeg = 0.0;
    double step_s = 1.0 / 60.0;
    double timeLimit_s = 4 * 3600.0;
    std::string vesselFile;
    std::string worldFile;
    std::string retroCovers = "open";  // or "closed": the pilot never opens them
    std::string gear = "worked";       // or "down": the pilot never raises it
};

struct Outputs {
    bool json = false;
    std::string telemetry;
    double telemetryInterval_s = 0.0;
    std::string mfd;
    std::string trips;
    int jobs = 0;  // 0: every processor
    bool wallClock = true;
};

void addFlightOptions(CLI::App& app, TripArgs& a) {
    app.add_option("--airborne", a.airborne,
                   "Start in flight instead: LAT,LNG,ALT,HEADING,SPEED (degrees, m, degrees, m/s airspeed)");
    app.add_option("--mode", a.mode, "With --airborne: the mode digit pressed before engaging (default 3, cruise)");
    app.add_option("--heading", a.headingDeg, "Heading of the vessel standing on its start pad, degrees");
    app.add_option("--step", a.step_s, "Frame step, s (default 1/60)");
    app.add_option("--time-limit", a.timeLimit_s, "Simulated time limit, s (default 14400)");
    app.add_option("--vessel", a.vesselFile, "Vessel description, JSON (default: the stock winged VTOL vessel)");
    app.add_option("--world", a.worldFile, "Bases and pads, JSON (default: the built-in twelve bases)");
    app.add_option("--retro-covers", a.retroCovers,
                   "open (default): the pilot opens the retro covers before engaging; closed: never")
        ->check(CLI::IsMember({"open", "closed"}));
    app.add_option("--gear", a.gear,
                   "worked (default): the pilot raises and lowers the gear on the display's prompts; "
                   "down: never raised")
        ->check(CLI::IsMember({"worked", "down"}));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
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
        if (padText.empty() || !std::all_of(padText.begin(), padText.end(), ::isdigit)) {
            throw std::runtime_error("pad in '" + text + "' is not a number");
        }
        pad = std::stoi(padText);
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
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const int index = std::stoi(name);
        if (index < static_cast<int>(bases.size())) return {index, pad};
    }
    std::string known;
    for (const sim::Base& b : bases) known += (known.empty() ? "" : ", ") + b.name;
    throw std::runtime_error((matches > 1 ? "ambiguous base '" : "unknown base '") + name + "' (bases: " + known + ")");
}

Airborne parseAirborne(const std::string& text) {
    std::stringstream in(text);
    Airborne a;
    char c1, c2, c3, c4;
    if (!(in >> a.latitudeDeg >> c1 >> a.longitudeDeg >> c2 >> a.altitude_m >> c3 >> a.headingDeg >> c4 >>
          a.airspeed_mps) ||
        c1 != ',' || c2 != ',' || c3 != ',' || c4 != ',' || !(in >> std::ws).eof()) {
        throw std::runtime_error("--airborne wants LAT,LNG,ALT,HEADING,SPEED, got '" + text + "'");
    }
    return a;
}

TripSetup makeSetup(const TripArgs& a, const Outputs& out) {
    TripSetup s;
    if (!a.vesselFile.empty()) s.vessel = sim::loadVessel(a.vesselFile);
    if (!a.worldFile.empty()) s.bases = sim::loadBases(a.worldFile);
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
    s.step_s = a.step_s;
    s.timeLimit_s = a.timeLimit_s;
    s.telemetryPath = out.telemetry;
    s.telemetryInterval_s = out.telemetryInterval_s;
    s.mfdPath = out.mfd;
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
    app.add_option("from", a.from)->required();
    app.add_option("to", a.to)->required();
    addFlightOptions(app, a);
    std::vector<std::string> args = words(line);
    std::reverse(args.begin(), args.end());
    app.parse(args);
    return a;
}

// A file named on a trips line is found relative to the trips file.
std::string besideTrips(const std::string& tripsPath, const std::string& file) {
    if (file.empty() || file.front() == '/') return file;
    const std::size_t slash = tripsPath.rfind('/');
    return slash == std::string::npos ? file : tripsPath.substr(0, slash + 1) + file;
}

std::vector<TripArgs> readTrips(const std::string& path, const TripArgs& defaults) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open trips file '" + path + "'");
    std::vector<TripArgs> trips;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        try {
            TripArgs trip = parseTripLine(line, defaults);
            if (trip.vesselFile != defaults.vesselFile) trip.vesselFile = besideTrips(path, trip.vesselFile);
            if (trip.worldFile != defaults.worldFile) trip.worldFile = besideTrips(path, trip.worldFile);
            trips.push_back(trip);
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (trips.empty()) throw std::runtime_error("trips file '" + path + "' lists no trips");
    return trips;
}

int flyTrips(const TripArgs& defaults, const Outputs& out) {
    std::vector<TripSetup> setups;
    try {
        for (const TripArgs& a : readTrips(out.trips, defaults)) {
            setups.push_back(makeSetup(a, Outputs{}));
            setups.back().progress = false;
        }
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << e.what() << "\n";
        return 2;
    }
    const int jobs = out.jobs > 0 ? out.jobs : availableProcessors();
    std::vector<TripRun> runs;
    try {
        runs = flyTripsInWorkers(std::move(setups), jobs, isatty(STDERR_FILENO) != 0);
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
    const bool allOnPad = std::all_of(results.begin(), results.end(),
                                      [](const TripResult& r) { return r.outcome == Outcome::LandedOnPad; });
    return allOnPad ? 0 : 1;
}

int flyOne(const TripArgs& a, const Outputs& out) {
    std::unique_ptr<Trip> trip;
    try {
        trip = std::make_unique<Trip>(makeSetup(a, out));
    } catch (const std::exception& e) {
        std::cerr << "kst fly: " << e.what() << "\n";
        return 2;
    }
    const TripResult r = trip->run();
    if (out.json) {
        std::cout << summaryJson(r).dump(2) << "\n";
    } else {
        printSummary(std::cout, r);
    }
    return r.outcome == Outcome::LandedOnPad ? 0 : 1;
}

}  // namespace

void addFlyCommand(CLI::App& app, int& status) {
    CLI::App* fly = app.add_subcommand("fly", "Fly a whole trip on the simulated host");
    auto args = std::make_shared<TripArgs>();
    auto out = std::make_shared<Outputs>();
    fly->add_option("--from", args->from, "Start base and pad, NAME[:PAD] (default \"Cape Canaveral:0\")");
    fly->add_option("--to", args->to, "Destination base and pad, NAME[:PAD] (default Habana:0)");
    addFlightOptions(*fly, *args);
    fly->add_flag("--json", out->json, "Print the summary as JSON");
    fly->add_option("--telemetry", out->telemetry, "Write one CSV row per frame (or per --telemetry-interval)");
    fly->add_option("--telemetry-interval", out->telemetryInterval_s, "Seconds of simulated time between rows");
    fly->add_option("--mfd", out->mfd, "Keep every redrawn display page, as text, in this file");
    CLI::Option* trips = fly->add_option("--trips", out->trips, "Fly every trip of this file (FROM TO [options] per line); print a table");
    fly->add_option("--jobs", out->jobs, "With --trips: trips flown at once, each in a process of its own "
                                         "(default: one for each processor)")
        ->check(CLI::Range(1, 1024))
        ->needs(trips);
    fly->add_flag("!--no-wall-clock", out->wallClock,
                  "With --trips: leave out the table's wall-clock speed column, so that runs compare byte for byte")
        ->needs(trips);
    fly->callback([&status, args, out] {
        status = out->trips.empty() ? flyOne(*args, *out) : flyTrips(*args, *out);
    });
}

}  // namespace kst::tools
