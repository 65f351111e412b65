/*
 * Turns the words of the command line into a TripSetup, or throws std::runtime_error with a
 * message for the user. addFlightOptions binds the options to a TripArgs, and noteGiven, called
 * after parsing, notes which of three options were typed. makeSetup then refuses combinations that
 * make no sense, loads the vessel and the world, and resolves the places and the start against
 * them. Later steps there work on what earlier ones loaded, so their order counts. A LoadedFiles,
 * when given, keeps parsed files so that several trips can share them.
 */
#include "fly/trip_args.h"
#include "fly/time_accel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "common/name_option.h"
#include "common/number_option.h"
#include "common/number_text.h"
#include "fly/scenario_trip.h"
#include "sim/flight_model.h"
#include "sim/terrain.h"

namespace kst::tools {
namespace {

// What a trip may ask for; --help says so. Below the shortest step a trip of hours takes
// more than minutes to fly; above the longest the vessel's dynamics are no longer followed.
constexpr double kMinStep_s = 0.001;
constexpr double kMaxStep_s = 0.1;
constexpr double kMaxTimeLimit_s = 86400.0;
// Applied on both sides of zero: headings from -360 to 360 are taken.
constexpr double kMaxHeading_deg = 360.0;
constexpr double kMaxAirborneAltitude_m = 1.0e6;
constexpr double kMaxAirborneSpeed_mps = 12000.0;  // beyond Earth's escape speed

std::string lower(std::string s) {
    // The unsigned char matters: std::tolower is undefined for the negative values a plain char
    // may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A count from 0, a whole number; beyond int's range is an error, not a wrap.
int count(const std::string& number, const std::string& what, const std::string& text) {
    // Read as long long first, so that 3000000000 is reported as out of range instead of being
    // turned into some other int.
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
    // The last colon divides name and pad, so a base's name may itself contain one. Without a
    // colon the pad is 0. Whether the base has such a pad is not checked here; the Trip
    // constructor does that.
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
        // A full match wins at once, even after other names were counted as beginning with the
        // text. A base called "Nord" thus stays selectable beside a "Nordholm".
        if (candidate == wanted) return {static_cast<int>(i), pad};
        // rfind with position 0 tests only the beginning of the name. The count tells a single
        // match, which is accepted, from several, which are ambiguous.
        if (candidate.rfind(wanted, 0) == 0) {
            found = static_cast<int>(i);
            ++matches;
        }
    }
    if (matches == 1) return {found, pad};
    // Indices are tried after names, so a base whose name begins with digits is found by name
    // first. An index past the last base falls through to the error that lists the known bases.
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
    // A field of nothing but blanks has no first position, and substr would throw its own
    // exception for it; it is made an empty optional so that the user gets the message below.
    const std::optional<double> value =
        first == std::string::npos ? std::nullopt : parseNumber(std::string_view(field).substr(first, last - first + 1));
    if (!value || !std::isfinite(*value)) {
        throw std::runtime_error("--airborne wants LAT,LNG,ALT,HEADING,SPEED as finite numbers, got '" + text + "'");
    }
    return *value;
}

void checkWithin(double value, double min, double max, const std::string& what) {
    // NaN and the infinities are refused along with values outside the bounds, both of which are
    // themselves allowed.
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
    // getline yields no empty field after a final comma, so "1,2,3,4,5," also gives five fields.
    // The test of the last character below catches that; an empty text has already failed the
    // count by then, so back() is not reached for it.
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
    // The bounds are checked after all five figures have been read, so a field that is not a
    // number is reported before one that is out of range.
    checkWithin(a.latitudeDeg, -90.0, 90.0, "--airborne latitude");
    checkWithin(a.longitudeDeg, -180.0, 180.0, "--airborne longitude");
    checkWithin(a.altitude_m, 0.0, kMaxAirborneAltitude_m, "--airborne altitude");
    checkWithin(a.headingDeg, -kMaxHeading_deg, kMaxHeading_deg, "--airborne heading");
    checkWithin(a.airspeed_mps, 0.0, kMaxAirborneSpeed_mps, "--airborne speed");
    return a;
}

// Loads a file the first time its path is asked for and returns the kept copy afterwards. The
// reference stays valid as more files are added, since a std::map does not move its elements. If
// load throws, nothing is stored and the next call tries again.
template <typename Loaded, typename Load>
const Loaded& loadOnce(std::map<std::string, Loaded>& loaded, const std::string& path, Load load) {
    auto found = loaded.find(path);
    if (found == loaded.end()) found = loaded.emplace(path, load(path)).first;
    return found->second;
}

// Options that would do nothing, and numbers out of their bounds.
void checkTrip(const TripArgs& a) {
    // Asks whether the option was typed, not what it holds: "--mode 3" has the same value as the
    // default but is still refused without --airborne.
    if (a.airborne.empty() && a.modeGiven) throw std::runtime_error("--mode does nothing without --airborne");
    if (!a.airborne.empty() && a.headingGiven) {
        throw std::runtime_error("--heading is for a start on a pad; with --airborne the heading is its fourth figure");
    }
    checkWithin(a.headingDeg, -kMaxHeading_deg, kMaxHeading_deg, "--heading");
    checkWithin(a.step_s, kMinStep_s, kMaxStep_s, "--step");
    // Keeps the shortest drawn step above 0 and the longest within the limit. A step of 0.06 with
    // a jitter of 0.05 is refused, because 0.11 would pass 0.1, although the jitter is below the
    // step.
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
    // Also run for trips that do not start in flight, where the mode holds its default and passes.
    checkWithin(a.mode, 0, 9, "--mode");
    if (a.scenario.empty()) {
        if (a.refuelGiven) throw std::runtime_error("--refuel-on-pad does nothing without --scenario (a trip from --from starts with its own load)");
        return;
    }
    // The scenario says where the vessel stands, how it is loaded and which way it faces.
    if (a.fromGiven) throw std::runtime_error("--from does nothing with --scenario (the scenario places the vessel)");
    if (!a.airborne.empty()) throw std::runtime_error("--airborne does nothing with --scenario (the scenario places the vessel)");
    if (a.headingGiven) throw std::runtime_error("--heading does nothing with --scenario (its HEADING line says it)");
    if (!a.propellant.empty()) throw std::runtime_error("--propellant does nothing with --scenario (its PRPLEVEL line says it)");
}

// An empty text means the option was not given, and the default then depends on the scenario. The
// option itself admits just the two words, so whatever is not "complex" is "easy" here.
sim::FlightModel flightModel(const TripArgs& a) {
    if (a.flightModel.empty()) return a.scenario.empty() ? sim::FlightModel::Easy : sim::FlightModel::Complex;
    return a.flightModel == "complex" ? sim::FlightModel::Complex : sim::FlightModel::Easy;
}

// What the simulated host does not model of a scenario, named on standard error.
void nameIgnored(const std::string& path, const std::vector<ScenarioIgnored>& ignored) {
    for (const ScenarioIgnored& i : ignored) {
        std::cerr << "kst fly: " << path << ":" << i.line << ": " << i.what
                  << " is not modelled by the simulated host; ignored\n";
    }
}

// The trip a scenario gives: its start, its cockpit, its displays and module block, and the
// destination its module block selects unless --to names one.
void applyScenario(const TripArgs& a, TripSetup& s, LoadedFiles* loaded) {
    // Must be asked before loadOnce below puts the file into the map. It keeps the list of ignored
    // things to one printing per file when several trips share a LoadedFiles.
    const bool firstRead = loaded == nullptr || loaded->scenarios.count(a.scenario) == 0;
    ScenarioFile own;
    // Points at the local copy or at the shared one, so the rest need not know which; the shared
    // file is only read.
    const ScenarioFile* file = &own;
    if (loaded != nullptr) {
        file = &loadOnce(loaded->scenarios, a.scenario, readScenarioFile);
    } else {
        own = readScenarioFile(a.scenario);
    }
    // Reads the bases and the vessel from the setup, so both must be in their final form before
    // applyScenario is called.
    const ScenarioTrip trip = scenarioTrip(*file, s.bases, s.vessel, a.refuelOnPad == "on");
    if (firstRead) nameIgnored(a.scenario, trip.ignored);
    // With --to given, makeSetup has already filled s.to, and a scenario without a destination is
    // acceptable.
    if (!trip.hasDestination && !a.toGiven) {
        throw std::runtime_error(a.scenario + ": its BEGIN_KST block selects no destination; give --to");
    }
    s.scenarioStart = true;
    s.scenarioPath = a.scenario;
    s.start = trip.start;
    s.scenario = trip.scenario;
    s.from = trip.from;
    s.fromOnPad = trip.fromOnPad;
    if (!a.toGiven) s.to = trip.destination;
    s.pilot.coverSwitch = trip.coverSwitch;
}

// "TANK:FRACTION,..." as a start scenario gives its tank levels; each tank at most once.
void loadPropellant(const std::string& text, sim::VesselSpec& vessel) {
    const std::string form = "--propellant wants TANK:FRACTION,... (tanks from 0 to " +
                             std::to_string(vessel.tanks.size() - 1) + ", fractions 0 to 1), got '" + text + "'";
    // Remembers the tanks already named, so that "0:0.5,0:1" is refused instead of the last figure
    // winning.
    std::vector<bool> named(vessel.tanks.size(), false);
    std::stringstream in(text);
    std::string item;
    int items = 0;
    while (std::getline(in, item, ',')) {
        const std::size_t colon = item.find(':');
        // The text is tested here so that a malformed tank gets the message about the whole form;
        // count() then reads it again and adds the range check.
        if (colon == std::string::npos || !parseWholeNumber(item.substr(0, colon))) throw std::runtime_error(form);
        const int tank = count(item.substr(0, colon), "tank", text);
        const std::optional<double> number = parseNumber(item.substr(colon + 1));
        // A missing number becomes -1, which fails the range test below, as a NaN does. The tank
        // is compared with the number of tanks before named[tank] is looked at, and that order has
        // to stay.
        const double fraction = number.value_or(-1.0);
        if (!(fraction >= 0.0 && fraction <= 1.0) || tank >= static_cast<int>(vessel.tanks.size()) || named[tank]) {
            throw std::runtime_error(form);
        }
        named[tank] = true;
        // The fraction is of the tank's capacity, not of its present load: 0.5 of a 4000 kg tank
        // is 2000 kg. Earlier items are already applied if a later one throws, so the vessel must
        // be dropped on an error, as makeSetup does with its local setup.
        vessel.tanks[tank].initial_kg = fraction * vessel.tanks[tank].capacity_kg;
        ++items;
    }
    // A final comma leaves no empty item for the loop to see, hence the look at the last
    // character. Empty text stops at the first condition, before back().
    if (items == 0 || text.back() == ',') throw std::runtime_error(form);
}

}  // namespace

// The options write into `a` when the application parses, so `a` must outlive the parsing. The
// returned pointers refer to options owned by `app` and serve noteGiven afterwards. Parsing checks
// only the form of some values; most limits that the help texts name are enforced in makeSetup.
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
    app.add_option("--time-accel", a.timeAccel,
                   "Time acceleration, each frame's simulated step its real time (--step) times it: FACTOR for "
                   "the whole trip (0.1 to 100000, default 1), or the changes a pilot makes with the host's keys, "
                   "FACTOR@WHEN,... with WHEN an autopilot mode entered (lift-off, turn-to-base, cruise, descent, "
                   "emergency-landing, base-heading-capture, pad-approach, pad-heading-capture, pad-landing, "
                   "touchdown) or a simulated time (600s); a bare FACTOR first is set at the start. Each change "
                   "is made as the keys make it, ten times up or down a frame: 10@cruise,1@descent");
    // Without a flag override the option is either present or absent; "--xrsound=false" is an
    // error.
    app.add_flag("--xrsound", a.xrsound,
                 "XRSound is loaded: above 100x it switches the navigation modes 1-7 off on every frame, as "
                 "its default threshold does (the announcements still go through the sound add-on)")
        ->disable_flag_override();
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
    // get_option throws for a name it does not know, so these lines must follow the add_option
    // calls of the same options.
    nameOption(app.get_option("--vessel"), "a vessel file needs a name");
    nameOption(app.get_option("--world"), "a world file needs a name");
    nameOption(app.get_option("--propellant"), "needs at least one TANK:FRACTION");
    nameOption(app.get_option("--airborne"), "needs LAT,LNG,ALT,HEADING,SPEED");
    nameOption(app.add_option("--scenario", a.scenario,
                              "Fly a host scenario file as the host loads it: the stock vessel's start, its cockpit, "
                              "the displays it opens and the destination its BEGIN_KST block selects (--to names "
                              "another)"),
               "a scenario file needs a name");
    // No default is stored: the text stays empty when the option is not typed, which is how
    // flightModel() and the --vessel check in makeSetup recognise that.
    app.add_option("--flight-model", a.flightModel,
                   "The host's \"Complex flight model\" checkbox: complex (ticked) is the stock vessel's realistic "
                   "thrust, easy (unticked) its easy thrust; the default is complex with --scenario, as the host's, "
                   "and easy without, the built-in vessel kst fly has always flown")
        ->check(CLI::IsMember({"complex", "easy"}));
    o.refuel = app.add_option("--refuel-on-pad", a.refuelOnPad,
                              "With --scenario, the host's \"Auto-refuel on pad\": on (default, as the host's): a "
                              "BASE placement's pad touchdown, and every landing on a pad, fills every tank; off: "
                              "nothing refuels");
    o.refuel->check(CLI::IsMember({"on", "off"}));
    return o;
}

// To be called after parsing, when the counts are known. A mark that is already set is kept, so
// calls for several parses into the same TripArgs add up.
void noteGiven(const FlightOptions& o, TripArgs& a) {
    a.modeGiven = a.modeGiven || o.mode->count() > 0;
    a.headingGiven = a.headingGiven || o.heading->count() > 0;
    a.refuelGiven = a.refuelGiven || o.refuel->count() > 0;
}

// Names all the leftover words in one message instead of stopping at the first.
void refuseExtras(const std::vector<std::string>& extras) {
    if (extras.empty()) return;
    std::string list;
    for (const std::string& e : extras) list += " " + e;
    throw std::runtime_error("unexpected arguments:" + list);
}

// `loaded` may be null, in which case the files are read afresh for this trip. A throw leaves the
// caller with no half-built setup.
TripSetup makeSetup(const TripArgs& a, LoadedFiles* loaded) {
    // Contradictory options are refused before a file is opened.
    checkTrip(a);
    TripSetup s;
    if (!a.vesselFile.empty()) {
        // An explicit model is an error here rather than being silently dropped, even when it
        // equals the default.
        if (!a.flightModel.empty()) {
            throw std::runtime_error("--flight-model does nothing with --vessel (the file gives the vessel's thrust)");
        }
        // The vessel is copied out of the shared map, so the tank loads set below change this
        // trip's copy and not the one later trips will get.
        s.vessel = loaded != nullptr ? loadOnce(loaded->vessels, a.vesselFile, sim::loadVessel)
                                     : sim::loadVessel(a.vesselFile);
    } else {
        s.vessel = sim::stockVessel(flightModel(a));
    }
    // Follows the choice of the vessel, whose tanks decide which numbers are valid and how much a
    // fraction weighs.
    if (!a.propellant.empty()) loadPropellant(a.propellant, s.vessel);
    if (!a.worldFile.empty()) {
        s.bases = loaded != nullptr ? loadOnce(loaded->worlds, a.worldFile, sim::loadBases) : sim::loadBases(a.worldFile);
    }
    if (a.flat) {
        // Levels the trip's own copy of the bases; those kept in LoadedFiles retain their
        // elevations.
        for (sim::Base& b : s.bases) b.elevation_m = 0.0;
    }
    // Comes once the bases are final, and names the world's source for the message.
    sim::checkBasesStandApart(s.bases, a.worldFile.empty() ? "the built-in world" : "world file '" + a.worldFile + "'");
    s.host = a.host == "2024" ? sim::HostGeneration::Host2024 : sim::HostGeneration::Host2016;
    // With a scenario and no --to the destination is left to applyScenario. The bases must be
    // loaded by now, as names and indices are looked up in them.
    if (a.scenario.empty() || a.toGiven) s.to = parsePlace(a.to, s.bases);
    // checkTrip has already refused --airborne together with a scenario, so the order of these
    // branches hides no conflict.
    if (!a.scenario.empty()) {
        applyScenario(a, s, loaded);
    } else if (!a.airborne.empty()) {
        s.airborne = true;
        s.air = parseAirborne(a.airborne);
        s.airborneMode = a.mode;
    } else {
        s.from = parsePlace(a.from, s.bases);
    }
    // Has an effect only for a start on a pad; startState() takes the heading from elsewhere for
    // the other two.
    s.startHeadingDeg = a.headingDeg;
    // The pilot's habits are set field by field, which preserves the coverSwitch that
    // applyScenario may have stored.
    s.pilot.opensRetroCovers = a.retroCovers == "open";
    s.pilot.raisesGear = a.gear == "worked";
    s.pilot.usesButtons = a.pilot == "buttons";
    s.step_s = a.step_s;
    s.stepJitter_s = a.stepJitter_s;
    // Throws on a malformed schedule, so a bad --time-accel is reported before the trip is built.
    s.timeAccel = parseTimeAccel(a.timeAccel);
    s.xrsound = a.xrsound;
    s.timeLimit_s = a.timeLimit_s;
    return s;
}

}  // namespace kst::tools
