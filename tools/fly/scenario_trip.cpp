/*
 * Turns a parsed scenario into the start of a simulated trip. scenarioTrip picks the focus vessel
 * and has VesselLoader read its block line by line into the trip's start state and the vessel's
 * tanks; the placement is settled only after the last line, since it depends on which lines were
 * present. The module's blocks and the displays then follow, their lines passed on as text, with
 * destination() also reading the selected base and pad. What is not modelled collects in the
 * trip's ignored list, which is sorted by line at the end. A modelled line that cannot be taken
 * throws with its file and line.
 */
#include "fly/scenario_trip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "common/number_text.h"
#include "fly/flight_recorder.h"
#include "fly/scenario_flight.h"
#include "sim/earth.h"

namespace kst::tools {
namespace {

constexpr const char* kStockVesselClass = "DeltaGlider";
constexpr const char* kModuleBlock = "KST";
constexpr const char* kModuleMode = "KST";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for bytes beyond ASCII.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool sameText(const std::string& a, const std::string& b) { return sameScenarioWord(a, b); }

std::pair<std::string, std::string> split(const std::string& line) { return scenarioLabel(line); }

// Splits at any run of blanks. Blank text gives an empty list, so a PRPLEVEL line with no items
// passes and changes no tank.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The stock vessel's block, one line at a time, against the world and the vessel.
class VesselLoader {
public:
    // Keeps references to all four arguments, so they must outlive the loader. Both `vessel` and
    // `trip` are written in place.
    VesselLoader(const ScenarioFile& file, const std::vector<sim::Base>& bases, sim::VesselSpec& vessel,
                 ScenarioTrip& trip)
        : file_(file), bases_(bases), vessel_(vessel), trip_(trip) {}

    // Sets the defaults first, then lets the lines overwrite them, then settles the placement. A
    // throw on a later line leaves the vessel's tanks already changed, so the caller should not go
    // on with that spec after an error.
    void load(const ScenarioVessel& v, bool refuelOnPad) {
        if (!sameText(v.className, kStockVesselClass)) {
            fail(v.line, "the simulated host has only the stock winged VTOL vessel (" + std::string(kStockVesselClass) +
                             "), not " + v.className);
        }
        // The host creates the stock vessel's tanks full; PRPLEVEL then sets those it names.
        for (sim::TankSpec& t : vessel_.tanks) t.initial_kg = t.capacity_kg;
        // Without its GEAR line the stock vessel starts with the gear retracted, resting on
        // its hull; without RCOVER, the retro covers closed.
        trip_.start.gearPosition = 0.0;
        trip_.start.gearLeverDown = false;
        trip_.start.retroCoverPosition = 0.0;
        trip_.start.retroCoverLeverOpen = false;
        // The lines mostly just fill in fields and flags. The checks below need the whole block,
        // because a missing STATUS or placement shows only after the last line.
        for (const ScenarioLine& line : v.lines) vesselLine(line);
        if (flying_) return loadFlying(v, refuelOnPad);
        if (!landed_) fail(v.line, "vessel '" + v.name + "' has no STATUS line (Landed Earth or Orbiting Earth)");
        if (!placed_) fail(v.line, "vessel '" + v.name + "' is landed nowhere: it wants BASE NAME:N or POS LNG LAT");
        // BASE wins over POS when a block has both, in either order, since basePlaced_ is never
        // cleared. The indexes in trip_.from were checked by base() and count from 0.
        if (basePlaced_) {
            const sim::Pad& pad = bases_[static_cast<std::size_t>(trip_.from.base)].pads[static_cast<std::size_t>(trip_.from.pad)];
            trip_.start.longitude = pad.longitude;
            trip_.start.latitude = pad.latitude;
            trip_.fromOnPad = true;
        } else {
            trip_.start.longitude = posLng_deg_ * sim::kDegToRad;
            trip_.start.latitude = posLat_deg_ * sim::kDegToRad;
            // POS names no pad, so the nearest one is looked up from the position just set; this
            // must come after longitude and latitude are in place.
            findPad();
        }
        trip_.start.landed = true;
        // Stays false for a POS placement, even where findPad has found the vessel standing on a
        // pad.
        trip_.scenario.padTouchdown = basePlaced_;
        trip_.scenario.refuelOnPad = refuelOnPad;
    }

private:
    // A saved flight: the body's state from RPOS, RVEL, AROT and VROT, the nearest pad its
    // start for the trip's figures.
    void loadFlying(const ScenarioVessel& v, bool refuelOnPad) {
        // Only position and velocity are required. Without AROT or VROT the zeros of SavedFlight
        // stand: no rotation between vessel and global axes, and no spin.
        for (const auto& [given, label] : {std::pair{gotRpos_, "RPOS"}, {gotRvel_, "RVEL"}}) {
            if (!given) fail(statusLine_, "vessel '" + v.name + "' is in flight (STATUS Orbiting) without its " + label + " line");
        }
        trip_.start.landed = false;
        trip_.start.resumesBody = true;
        trip_.start.body = resumedBody(flight_);
        // The resumed frame is that of simulation time 0, when its x axis meets the prime
        // meridian, so longitude and latitude follow directly from the vector. RPOS 0 0 7000000
        // becomes the body position (0, 7000000, 0): longitude 90 degrees, latitude 0. The clamp
        // keeps a rounded ratio just beyond 1 from making asin return NaN.
        const Eigen::Vector3d& p = trip_.start.body.position_m;
        trip_.start.longitude = std::atan2(p.y(), p.x());
        trip_.start.latitude = std::asin(std::clamp(p.z() / p.norm(), -1.0, 1.0));
        findPad();
        // Overrides what findPad set: it compares longitude and latitude alone, so a vessel flying
        // over a pad would count as standing on it.
        trip_.fromOnPad = false;
        trip_.scenario.padTouchdown = false;
        trip_.scenario.refuelOnPad = refuelOnPad;
    }

    // LABEL X Y Z.
    Eigen::Vector3d triple(const ScenarioLine& line, const std::string& rest, const std::string& what) const {
        const std::vector<std::string> w = words(rest);
        if (w.size() != 3) fail(line.number, what + " wants three numbers, got '" + rest + "'");
        // A braced list is evaluated left to right, so the error names the first bad number of the
        // three.
        return {number(line, w[0], what), number(line, w[1], what), number(line, w[2], what)};
    }

    // THLEVEL I:L ..., I a thruster of the vessel, L its stored level (beyond 0..1 on the 2016
    // generation, where increments pile up unlimited).
    void thrusterLevels(const ScenarioLine& line, const std::string& rest) {
        const int count = static_cast<int>(vessel_.thrusters.size());
        // All levels go to 0 first, because the saver leaves out thrusters at 0. "0:0.5 2:1.25"
        // thus gives thruster 1 the level 0. A thruster named twice keeps its last level, and no
        // range is checked here.
        trip_.start.thrusterLevels.assign(vessel_.thrusters.size(), 0.0);
        for (const std::string& item : words(rest)) {
            const std::size_t colon = item.find(':');
            const std::optional<long long> index =
                colon == std::string::npos ? std::nullopt : parseWholeNumber(item.substr(0, colon));
            if (!index) fail(line.number, "THLEVEL wants THRUSTER:LEVEL items, got '" + item + "'");
            if (*index < 0 || *index >= count) {
                fail(line.number, "THLEVEL names thruster " + item.substr(0, colon) + ", the vessel has thrusters 0-" +
                                      std::to_string(count - 1));
            }
            trip_.start.thrusterLevels[static_cast<std::size_t>(*index)] = number(line, item.substr(colon + 1), "THLEVEL's level");
        }
    }

    // Being noreturn, it can end a function that returns a value, as in baseIndex, and callers may
    // use an optional right after testing it.
    [[noreturn]] void fail(int line, const std::string& what) const { throw scenarioError(file_, line, what); }

    // Infinity and NaN are refused as well as text that does not parse. within() relies on this:
    // both of its comparisons are false for NaN, which would let it through.
    double number(const ScenarioLine& line, const std::string& text, const std::string& what) const {
        const std::optional<double> value = parseNumber(text);
        if (!value || !std::isfinite(*value)) fail(line.number, what + " wants a number, got '" + text + "'");
        return *value;
    }

    // Both limits are allowed, so a longitude of exactly 180 or a tank level of exactly 1 passes.
    void within(const ScenarioLine& line, double value, double min, double max, const std::string& what) const {
        if (value < min || value > max) {
            std::ostringstream m;
            m << what << " must be " << min << " to " << max << ", got " << numberText(value);
            fail(line.number, m.str());
        }
    }

    // Sends one line to its reader by its label in upper case. The word as written is kept for the
    // ignored list. A blank line is skipped, and a repeated label overwrites what the earlier line
    // set.
    void vesselLine(const ScenarioLine& line) {
        const auto [word, rest] = split(line.text);
        const std::string label = upper(word);
        if (label.empty()) return;
        if (label == "STATUS") return status(line, rest);
        if (label == "BASE") return base(line, rest);
        if (label == "POS") return position(line, rest);
        if (label == "HEADING") {
            const double heading = number(line, rest, "HEADING");
            within(line, heading, -360.0, 360.0, "HEADING");
            trip_.start.heading = heading * sim::kDegToRad;
            return;
        }
        // The simulated host rests a landed vessel on its touchdown points itself.
        if (label == "ALT") return static_cast<void>(number(line, rest, "ALT"));
        if (label == "PRPLEVEL") return tankLevels(line, rest);
        if (label == "THLEVEL") return thrusterLevels(line, rest);
        if (label == "RPOS") {
            flight_.rpos_m = triple(line, rest, "RPOS");
            gotRpos_ = true;
            return;
        }
        if (label == "RVEL") {
            flight_.rvel_mps = triple(line, rest, "RVEL");
            gotRvel_ = true;
            return;
        }
        // A landed vessel rests level on its gear: its attitude lines are not modelled.
        if (label == "AROT" && flying_) {
            flight_.arot_deg = triple(line, rest, "AROT");
            return;
        }
        if (label == "VROT" && flying_) {
            flight_.vrot_degps = triple(line, rest, "VROT");
            return;
        }
        if (label == "GEAR") {
            const Lever l = lever(line, rest, "GEAR");
            trip_.start.gearPosition = l.state;
            trip_.start.gearLeverDown = l.towardsOne;
            return;
        }
        if (label == "RCOVER") {
            const Lever l = lever(line, rest, "RCOVER");
            trip_.start.retroCoverPosition = l.state;
            trip_.start.retroCoverLeverOpen = l.towardsOne;
            return;
        }
        ignored(line.number, word);
    }

    // Lists each text once, with the line where it first came up. The list already holds the
    // file's own ignored entries, so those count too.
    void ignored(int line, const std::string& what) {
        for (const ScenarioIgnored& i : trip_.ignored) {
            if (i.what == what) return;
        }
        trip_.ignored.push_back({line, what});
    }

    void status(const ScenarioLine& line, const std::string& rest) {
        const std::vector<std::string> w = words(rest);
        if (w.size() != 2 || !(sameText(w[0], "Landed") || sameText(w[0], "Orbiting"))) {
            fail(line.number, "STATUS wants Landed Earth or Orbiting Earth, got '" + rest + "'");
        }
        if (!sameText(w[1], "Earth")) fail(line.number, "the simulated host has only Earth, got '" + w[1] + "'");
        // Exactly one of the two flags is set from here on; both are false only while no STATUS
        // line has been read.
        landed_ = sameText(w[0], "Landed");
        flying_ = !landed_;
        // Kept for loadFlying, which reports a missing RPOS or RVEL at this line, as the absent
        // line has no number of its own.
        statusLine_ = line.number;
    }

    // BASE NAME:N, N from 1 as the host counts pads in a scenario.
    void base(const ScenarioLine& line, const std::string& rest) {
        // Splits at the last colon, so a base name may itself hold colons or blanks: "A:B 1:3" is
        // the base "A:B 1" and its pad 3, stored as index 2.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) fail(line.number, "BASE wants NAME:PAD, got '" + rest + "'");
        const std::string name = rest.substr(0, colon), padText = rest.substr(colon + 1);
        const int base = baseIndex(line, name);
        const std::optional<long long> pad = parseWholeNumber(padText);
        const std::size_t pads = bases_[static_cast<std::size_t>(base)].pads.size();
        if (!pad) fail(line.number, "BASE wants NAME:PAD with PAD a whole number, got '" + rest + "'");
        if (*pad < 1 || *pad > static_cast<long long>(pads)) {
            fail(line.number, "pad " + padText + " of " + name + " does not exist (pads 1-" + std::to_string(pads) + ")");
        }
        trip_.from = {base, static_cast<int>(*pad - 1)};
        placed_ = basePlaced_ = true;
    }

    // The index into bases_, matched without case. It does not return for an unknown name; the
    // error lists the known bases.
    int baseIndex(const ScenarioLine& line, const std::string& name) const {
        for (std::size_t i = 0; i < bases_.size(); ++i) {
            if (sameText(bases_[i].name, name)) return static_cast<int>(i);
        }
        std::string known;
        for (const sim::Base& b : bases_) known += (known.empty() ? "" : ", ") + b.name;
        fail(line.number, "unknown base '" + name + "' (bases: " + known + ")");
    }

    void position(const ScenarioLine& line, const std::string& rest) {
        const std::vector<std::string> w = words(rest);
        if (w.size() != 2) fail(line.number, "POS wants LNG LAT, got '" + rest + "'");
        posLng_deg_ = number(line, w[0], "POS longitude");
        posLat_deg_ = number(line, w[1], "POS latitude");
        within(line, posLng_deg_, -180.0, 180.0, "POS longitude");
        within(line, posLat_deg_, -90.0, 90.0, "POS latitude");
        // basePlaced_ stays as it is, which is how load() tells the two kinds of placement apart.
        placed_ = true;
    }

    // PRPLEVEL I:F ..., I a tank of the vessel, F its level from 0 to 1.
    void tankLevels(const ScenarioLine& line, const std::string& rest) {
        const int tanks = static_cast<int>(vessel_.tanks.size());
        for (const std::string& item : words(rest)) {
            const std::size_t colon = item.find(':');
            const std::optional<long long> tank =
                colon == std::string::npos ? std::nullopt : parseWholeNumber(item.substr(0, colon));
            if (!tank) fail(line.number, "PRPLEVEL wants TANK:LEVEL items, got '" + item + "'");
            if (*tank < 0 || *tank >= tanks) {
                fail(line.number, "PRPLEVEL names tank " + item.substr(0, colon) + ", the vessel has tanks 0-" +
                                      std::to_string(tanks - 1));
            }
            const double level = number(line, item.substr(colon + 1), "PRPLEVEL's level");
            within(line, level, 0.0, 1.0, "PRPLEVEL's level");
            sim::TankSpec& t = vessel_.tanks[static_cast<std::size_t>(*tank)];
            // load() has filled the tanks before this, so only the named ones change. "1:0.25"
            // with a capacity of 800 kg leaves 200 kg in the second tank.
            t.initial_kg = level * t.capacity_kg;
        }
    }

    // LABEL STATE SPEED: the state from 0 (up, closed) to 1 (down, open), moving towards 1
    // while the speed is above 0. A part way state at rest has its lever where it is nearer.
    struct Lever {
        double state;
        bool towardsOne;
    };
    Lever lever(const ScenarioLine& line, const std::string& rest, const std::string& what) const {
        const std::vector<std::string> w = words(rest);
        if (w.size() != 2) fail(line.number, what + " wants STATE SPEED, got '" + rest + "'");
        const double state = number(line, w[0], what + "'s state");
        const double speed = number(line, w[1], what + "'s speed");
        within(line, state, 0.0, 1.0, what + "'s state");
        // The sign of the speed decides while the lever moves: "0.3 1" heads for 1 and "0.7 -1"
        // for 0. At rest the state decides, so "1 0" is down or open, "0.3 0" is up or closed, and
        // exactly 0.5 counts towards 1.
        return {state, speed > 0.0 || (speed == 0.0 && state >= 0.5)};
    }

    // A vessel placed with POS stands on a pad when it is within the pad's radius.
    void findPad() {
        // Starting from infinity, the first pad is taken whatever its distance, and of two equally
        // near pads the first stays. With no pads at all, trip_.from is left alone and fromOnPad
        // becomes false.
        double nearest_m = std::numeric_limits<double>::infinity();
        for (std::size_t b = 0; b < bases_.size(); ++b) {
            for (std::size_t p = 0; p < bases_[b].pads.size(); ++p) {
                const sim::Pad& pad = bases_[b].pads[p];
                const double d = surfaceDistance(trip_.start.longitude, trip_.start.latitude, pad.longitude, pad.latitude);
                if (d < nearest_m) {
                    nearest_m = d;
                    trip_.from = {static_cast<int>(b), static_cast<int>(p)};
                }
            }
        }
        trip_.fromOnPad = nearest_m <= kPadRadius_m;
    }

    const ScenarioFile& file_;
    const std::vector<sim::Base>& bases_;
    sim::VesselSpec& vessel_;
    ScenarioTrip& trip_;
    // basePlaced_ implies placed_, while POS sets placed_ alone.
    bool landed_ = false, placed_ = false, basePlaced_ = false;
    bool flying_ = false, gotRpos_ = false, gotRvel_ = false;
    int statusLine_ = 0;
    SavedFlight flight_;
    double posLng_deg_ = 0.0, posLat_deg_ = 0.0;
};

// Returns a reference into `file`, not a copy: scenarioTrip compares addresses to tell the focus
// from the other vessels. Without a focus name the first vessel is taken.
const ScenarioVessel& focusVessel(const ScenarioFile& file) {
    if (file.vessels.empty()) throw std::runtime_error(file.path + ": the scenario has no vessel");
    if (file.focus.empty()) return file.vessels.front();
    for (const ScenarioVessel& v : file.vessels) {
        if (v.name == file.focus) return v;
    }
    throw scenarioError(file, file.focusLine, "the focus ship '" + file.focus + "' is not among the vessels");
}

// The module's block as the trip's destination: the base by name and the pad from 1.
void destination(const ScenarioFile& file, const ScenarioModuleBlock& block, const std::vector<sim::Base>& bases,
                 ScenarioTrip& trip) {
    // Both values are gathered before either is checked, since the lines may come in any order.
    // The line numbers are kept for the errors, and a block without a pad line means pad 1.
    int baseLine = 0, padLine = 0;
    std::string baseName;
    long long pad = 1;
    for (const ScenarioLine& line : block.lines) {
        const auto [item, value] = split(line.text);
        if (item == "baseName") {
            baseName = value;
            baseLine = line.number;
        } else if (item == "pad") {
            const std::optional<long long> n = parseWholeNumber(value);
            if (!n) throw scenarioError(file, line.number, "pad wants a whole number, got '" + value + "'");
            pad = *n;
            padLine = line.number;
        }
    }
    // Without a base there is no destination: hasDestination is left as it was, and a pad given
    // alone is not checked against anything.
    if (baseName.empty()) return;
    for (std::size_t b = 0; b < bases.size(); ++b) {
        if (bases[b].name != baseName) continue;
        const std::size_t pads = bases[b].pads.size();
        if (pad < 1 || pad > static_cast<long long>(pads)) {
            throw scenarioError(file, padLine, "pad " + std::to_string(pad) + " of " + baseName +
                                                   " does not exist (pads 1-" + std::to_string(pads) + ")");
        }
        trip.hasDestination = true;
        // Pads count from 1 in the block and from 0 in the trip: "pad 2" becomes index 1.
        trip.destination = {static_cast<int>(b), static_cast<int>(pad - 1)};
        return;
    }
    throw scenarioError(file, baseLine, "unknown base '" + baseName + "'");
}

void displays(const ScenarioFile& file, ScenarioTrip& trip) {
    for (const ScenarioMfd& m : file.mfds) {
        // Only the left and right displays are modelled. A block with a numbered position gets -1
        // and joins the ignored list, as does one showing another mode.
        const int display = sameText(m.position, "Left") ? 0 : sameText(m.position, "Right") ? 1 : -1;
        if (display < 0 || !sameText(m.type, "User") || !sameText(m.mode, kModuleMode)) {
            trip.ignored.push_back({m.line, "MFD " + m.position + " (" + (m.mode.empty() ? m.type : m.mode) + ")"});
            continue;
        }
        sim::DisplayStart d{display, m.mode, {}};
        for (const ScenarioLine& line : m.modeLines) d.statusLines.push_back(line.text);
        trip.scenario.displays.push_back(std::move(d));
    }
}

}  // namespace

ScenarioTrip scenarioTrip(const ScenarioFile& file, const std::vector<sim::Base>& bases, sim::VesselSpec& vessel,
                          bool refuelOnPad) {
    ScenarioTrip trip;
    // Copied before anything is added, so that VesselLoader::ignored also sees these entries when
    // it looks for repeats.
    trip.ignored = file.ignored;
    const ScenarioVessel& focus = focusVessel(file);
    for (const ScenarioVessel& v : file.vessels) {
        // Compared by address, so another vessel with the same name as the focus is still listed
        // as ignored.
        if (&v != &focus) trip.ignored.push_back({v.line, "vessel " + v.name + ":" + v.className});
    }
    VesselLoader(file, bases, vessel, trip).load(focus, refuelOnPad);
    // A file without a date leaves the default of ScenarioStart in place.
    if (file.mjd) trip.scenario.mjd = *file.mjd;
    for (const ScenarioModuleBlock& block : file.moduleBlocks) {
        if (!sameText(block.name, kModuleBlock)) {
            trip.ignored.push_back({block.line, "BEGIN_" + block.name + " block"});
            continue;
        }
        trip.scenario.hasModuleState = true;
        // The module gets its whole block as written, including the base and pad lines that
        // destination() reads for the trip.
        for (const ScenarioLine& line : block.lines) trip.scenario.moduleState.push_back(line.text);
        destination(file, block, bases, trip);
    }
    displays(file, trip);
    trip.coverSwitch = file.panel || file.virtualCockpit;
    // Entries were added by kind: the file's own, vessels, the focus vessel's lines, blocks, then
    // displays. Sorting restores the file's order, and being stable it keeps entries of the same
    // line in the order they were added.
    std::stable_sort(trip.ignored.begin(), trip.ignored.end(),
                     [](const ScenarioIgnored& a, const ScenarioIgnored& b) { return a.line < b.line; });
    return trip;
}

}  // namespace kst::tools
