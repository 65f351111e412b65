#include "fly/report.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "fly/flight_recorder.h"

namespace kst::tools {
namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Four or more mode entries switching back and forth between two modes print as one line.
constexpr std::size_t kFoldEntries = 4;
// No descent is due in a trip's first minute: a shorter cruise says nothing about it.
constexpr double kDescentDue_s = 60.0;
constexpr const char* kNotFinite = "not a finite number";
constexpr double kTableMetresUpTo_m = 10000.0;

// A figure as text; one that is not a finite number says so instead.
std::string format(const char* fmt, double a) {
    // fmt must hold exactly one conversion for a double. The constant replaces the whole text,
    // units included, so callers cannot rely on a unit being there.
    if (!std::isfinite(a)) return kNotFinite;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, a);
    return buffer;
}

std::string clock(double seconds) {
    if (!std::isfinite(seconds)) return kNotFinite;
    char buffer[32];
    // Rounds to whole seconds before splitting, so 59.6 becomes 60 and prints as 0:01:00. 3725.6
    // gives 3726 and prints as 1:02:06; hours are not folded into days.
    const long s = static_cast<long>(seconds + 0.5);
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buffer;
}

// kst fly counts pads from 0, as the host's interface does; the MFD and scenarios count
// them from 1, so the pilot's number is given beside it.
std::string place(const std::string& name, int pad, bool airborne) {
    if (airborne) return name;
    if (pad < 0) return "near " + name;
    return name + " pad " + std::to_string(pad) + " (the MFD's " + std::to_string(pad + 1) + ")";
}

std::string modeNumber(int mode) { return mode >= 0 ? std::to_string(mode) : "off"; }

std::string inMode(int mode) {
    if (mode < 0) return "with the autopilot off";
    return "in mode " + std::to_string(mode) + " (" + modeName(mode) + ")";
}

// The length of the alternation between two modes that starts at `first`.
std::size_t alternationLength(const std::vector<ModeEntry>& modes, std::size_t first) {
    // first must be a valid index. A lone last entry, or one followed by the same mode, counts as
    // a run of one, so a pair of equal modes never passes for an alternation.
    if (first + 1 >= modes.size() || modes[first + 1].mode == modes[first].mode) return 1;
    // With the first two known to differ, comparing each entry with the one two places back is
    // enough. Modes 7, 8, 7, 8, 3 stop at index 4 and give a length of 4.
    std::size_t end = first + 2;
    while (end < modes.size() && modes[end].mode == modes[end - 2].mode) ++end;
    return end - first;
}

std::string fromPad(double distance_m) {
    // 999 m prints in metres and 1500 m as 1.5 km. A NaN fails the comparison and takes the second
    // return, where format replaces the phrase with its not-finite text.
    if (std::fabs(distance_m) < 1000) return format("%.1f m from the pad", distance_m);
    return format("%.1f km from the pad", distance_m / 1000);
}

// The table's touchdown column: metres near the pad, km beyond, so that a crash thousands of
// kilometres away keeps the width of the column.
std::string padDistanceCell(double distance_m) {
    // 9999.9 stays in metres, and 12345 becomes 12.3 km. The unit is written only for kilometres,
    // since the table's header already says metres.
    if (std::fabs(distance_m) < kTableMetresUpTo_m) return format("%.1f", distance_m);
    return format("%.1f km", distance_m / 1000);
}

std::string touchdownEnd(const TripResult& r) {
    std::string text = "touched down at " + format("%.1f m/s", r.touchdownSink_mps);
    if (r.touchdownGearUp) text += " with the gear not down";
    // A comma is needed only after the gear phrase: "with the gear not down, pitched 40°" against
    // "touched down at 9.0 m/s pitched 40°".
    const char* attitudeJoin = r.touchdownGearUp ? ", " : " ";
    // The attitude is named where it is what made the touchdown a crash.
    if (std::fabs(r.touchdownPitch_rad) > kCrashAttitude_rad || std::fabs(r.touchdownBank_rad) > kCrashAttitude_rad) {
        text += std::string(attitudeJoin) + "pitched " + format("%.0f°", r.touchdownPitch_rad * kRadToDeg) + " and banked " +
                format("%.0f°", r.touchdownBank_rad * kRadToDeg);
    }
    return text + " at " + format("%.1f s", r.touchdownTime_s) + ", " + fromPad(r.touchdownDistance_m);
}

// How the trip ended, as the last part of the reason.
std::string howItEnded(const TripResult& r) {
    switch (r.outcome) {
        case Outcome::LandedOnPad: return "";
        case Outcome::Diverged: return "the simulation diverged at " + format("%.1f s", r.simTime_s);
        case Outcome::Crashed:
            if (r.belowSurface) return "went below the planet's surface at " + format("%.1f s", r.simTime_s);
            return touchdownEnd(r);
        case Outcome::LandedElsewhere:
            return "came to rest " + fromPad(r.restDistance_m);
        case Outcome::NotFlown: return "the autopilot was not flying when the vessel came down";
        case Outcome::StillFlying:
            return "still flying at the time limit, " + fromPad(r.restDistance_m);
        case Outcome::OnGroundMoving:
            return "still moving on the ground at " + format("%.1f s", r.simTime_s) + ", " + fromPad(r.restDistance_m);
        case Outcome::NeverLifted: return "time limit of " + format("%g s", r.timeLimit_s) + " reached before lift-off";
        case Outcome::NotEngaged:
            return "too heavy: " + format("%.1f t", r.engageMass_kg / 1000) + ", hover lifts " +
                   format("%.1f t", r.engageLift_kg / 1000);
    }
    return "";
}

// Sets `key` to a finite figure; a figure that is not finite is left out and named instead.
void put(nlohmann::json& j, const char* key, double value, nlohmann::json& notFinite, const char* within = "") {
    if (std::isfinite(value)) {
        j[key] = value;
    } else {
        // The prefix gives the place inside the summary, so a non-finite sink rate is listed as
        // touchdown.sink_rate_mps.
        notFinite.push_back(std::string(within) + key);
    }
}

}  // namespace

NLOHMANN_JSON_SERIALIZE_ENUM(Outcome, {{Outcome::LandedOnPad, "LandedOnPad"},
                                       {Outcome::LandedElsewhere, "LandedElsewhere"},
                                       {Outcome::NotFlown, "NotFlown"},
                                       {Outcome::Crashed, "Crashed"},
                                       {Outcome::StillFlying, "StillFlying"},
                                       {Outcome::OnGroundMoving, "OnGroundMoving"},
                                       {Outcome::NeverLifted, "NeverLifted"},
                                       {Outcome::Diverged, "Diverged"},
                                       {Outcome::NotEngaged, "NotEngaged"}})
NLOHMANN_JSON_SERIALIZE_ENUM(CoversClosed, {{CoversClosed::No, "No"},
                                            {CoversClosed::PilotNeverOpens, "PilotNeverOpens"},
                                            {CoversClosed::NoSwitch, "NoSwitch"}})
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ModeEntry, mode, time_s)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Announcement, time_s, slot, file)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TripResult, outcome, fromName, toName, fromPad, toPad, tripDistance_m, touchedDown,
                                   touchdowns, touchdownTime_s, touchdownDistance_m, touchdownSink_mps,
                                   touchdownGroundSpeed_mps, touchdownPitch_rad, touchdownBank_rad, touchdownGearUp,
                                   belowSurface,
                                   restDistance_m, flightTime_s, simTime_s, timeLimit_s, propellantUsed_kg, maxAltitude_m,
                                   maxAirspeed_mps, propellantOut, propellantOutTime_s, propellantOutMode, cruised,
                                   descentStarted, modes, announcements, modesKnown, coversClosed, wallTime_s,
                                   engageMass_kg, engageHoverPropellant_kg, engageLift_kg, rangeWarning, range_km,
                                   rangeTrip_km)

nlohmann::json resultToJson(const TripResult& r) { return r; }
// The library throws when a key is missing or has the wrong type, so both sides must agree on the
// field list.
TripResult resultFromJson(const nlohmann::json& j) { return j.get<TripResult>(); }

// Takes the number recorded for the autopilot, with -1 standing for master off as Trip records it.
// The result is a string literal: it needs no freeing, and an unlisted number gives "unknown"
// rather than null.
const char* modeName(int mode) {
    switch (mode) {
        case -1: return "autopilot off";
        case 0: return "Disengage";
        case 1: return "Lift-off";
        case 2: return "Turn to base";
        case 3: return "Cruise";
        case 4: return "Descent";
        case 5: return "Emergency landing";
        case 6: return "Base heading capture";
        case 7: return "Pad approach";
        case 8: return "Pad heading capture";
        case 9: return "Pad landing";
        case 99: return "Touchdown";
        default: return "unknown";
    }
}

std::vector<std::string> modeLines(const std::vector<ModeEntry>& modes) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < modes.size();) {
        // The run is measured afresh from each entry that was not folded. In modes 3, 7, 8, 7, 8
        // the first entry has a run of 2 and prints alone, then the remaining four fold.
        const std::size_t run = alternationLength(modes, i);
        if (run >= kFoldEntries) {
            const int a = modes[i].mode, b = modes[i + 1].mode;
            // A run of n entries holds n - 1 switches. Modes 7, 8, 7, 8 entered at 100, 110, 120
            // and 130 s print as 100.0-130.0 s, 7 ↔ 8, 3 times. The second time is when the last
            // entry began, not when it ended.
            lines.push_back(format("%.1f", modes[i].time_s) + "-" + format("%.1f s  ", modes[i + run - 1].time_s) +
                            modeNumber(a) + " ↔ " + modeNumber(b) + ", " + std::to_string(run - 1) + " times (" +
                            modeName(a) + " ↔ " + modeName(b) + ")");
            i += run;
        } else {
            const ModeEntry& m = modes[i];
            // The number is left off for -1, whose name already says the autopilot is off.
            lines.push_back(format("%9.1f s  ", m.time_s) + (m.mode >= 0 ? std::to_string(m.mode) + " " : "") +
                            modeName(m.mode));
            ++i;
        }
    }
    return lines;
}

std::string rangeWarningText(const TripResult& r) {
    if (!r.rangeWarning) return "";
    return "warned before the engage of a range of " + format("%.0f km", r.range_km) + " for the " +
           format("%.0f km", r.rangeTrip_km) + " trip";
}

std::string failureReason(const TripResult& r) {
    if (r.outcome == Outcome::LandedOnPad) return "";
    std::string why;
    const auto add = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (r.propellantOut) add("ran out of propellant at " + format("%.1f s ", r.propellantOutTime_s) + inMode(r.propellantOutMode));
    if (r.cruised && !r.descentStarted && r.flightTime_s >= kDescentDue_s) add("descent never started");
    if (r.coversClosed == CoversClosed::PilotNeverOpens) {
        add("the pilot never opened the retro covers, so the descent could not brake with the retro engines");
    } else if (r.coversClosed == CoversClosed::NoSwitch) {
        add("the retro covers stayed closed: the scenario opens the glass cockpit, which has no switch for them, so "
            "the descent could not brake with the retro engines");
    }
    add(howItEnded(r));
    return why;
}

void printSummary(std::ostream& out, const TripResult& r) {
    const bool airborne = r.fromName == "airborne";
    out << "Trip: " << place(r.fromName, r.fromPad, airborne) << " -> " << place(r.toName, r.toPad, false) << " ("
        << format("%.1f km", r.tripDistance_m / 1000) << ")\n";
    if (r.outcome == Outcome::NotEngaged) {
        out << "Outcome: " << outcomeText(r.outcome) << ": " << failureReason(r) << "\n";
    } else {
        out << "Outcome: " << outcomeText(r.outcome) << "\n";
        if (r.outcome != Outcome::LandedOnPad) out << "Why: " << failureReason(r) << "\n";
    }
    if (r.rangeWarning) out << "Warning: " << rangeWarningText(r) << "\n";
    if (r.touchedDown) {
        out << "Touchdown: " << format("%.1f m", r.touchdownDistance_m) << " from the pad centre, sink rate "
            << format("%.2f m/s", r.touchdownSink_mps) << ", ground speed "
            << format("%.2f m/s", r.touchdownGroundSpeed_mps);
        if (r.touchdowns > 1) out << " (the last of " << r.touchdowns << ")";
        out << "\nCame to rest: " << format("%.1f m", r.restDistance_m) << " from the pad centre\n";
    } else {
        out << "Touchdown: none; " << format("%.1f km", r.restDistance_m / 1000) << " to go\n";
    }
    out << "Flight time: " << format("%.1f s", r.flightTime_s) << " (" << clock(r.flightTime_s) << ")\n";
    out << "Propellant used: " << format("%.1f kg", r.propellantUsed_kg) << "\n";
    out << "Highest altitude: " << format("%.0f m", r.maxAltitude_m) << ", highest airspeed: "
        << format("%.1f m/s", r.maxAirspeed_mps);
    // The frames after are not numbers: what came before them may already be far from any flight.
    if (r.outcome == Outcome::Diverged) out << ", up to the last finite frame before the simulation diverged";
    out << "\n";
    out << "Modes flown:";
    if (!r.modesKnown) out << " (not readable from this module build)";
    for (const std::string& line : modeLines(r.modes)) out << "\n  " << line;
    out << "\nAnnouncements heard:";
    if (r.announcements.empty()) out << " none";
    for (const Announcement& a : r.announcements) {
        out << "\n  " << format("%9.1f s  ", a.time_s) << a.file << " (slot " << a.slot << ")";
    }
    out << "\n";
    // A scenario block the module would not fly says so only in the host's log.
    if (!r.hostLog.empty()) out << "Host log:\n";
    for (const std::string& line : r.hostLog) out << "  " << line << "\n";
}

nlohmann::json summaryJson(const TripResult& r) {
    nlohmann::json j;
    nlohmann::json notFinite = nlohmann::json::array();
    j["from"] = {{"base", r.fromName}, {"pad", r.fromPad}};
    j["to"] = {{"base", r.toName}, {"pad", r.toPad}};
    put(j, "trip_distance_m", r.tripDistance_m, notFinite);
    j["outcome"] = outcomeText(r.outcome);
    if (r.outcome != Outcome::LandedOnPad) j["why"] = failureReason(r);
    j["engage"] = {{"mass_kg", r.engageMass_kg}, {"hover_propellant_kg", r.engageHoverPropellant_kg}};
    if (r.outcome == Outcome::NotEngaged) j["engage"]["hover_lifts_kg"] = r.engageLift_kg;
    if (r.rangeWarning) j["range_warning"] = {{"range_km", r.range_km}, {"trip_km", r.rangeTrip_km}};
    j["touched_down"] = r.touchedDown;
    j["touchdowns"] = r.touchdowns;
    if (r.touchedDown) {
        nlohmann::json t = nlohmann::json::object();
        put(t, "time_s", r.touchdownTime_s, notFinite, "touchdown.");
        put(t, "distance_from_pad_m", r.touchdownDistance_m, notFinite, "touchdown.");
        put(t, "sink_rate_mps", r.touchdownSink_mps, notFinite, "touchdown.");
        put(t, "ground_speed_mps", r.touchdownGroundSpeed_mps, notFinite, "touchdown.");
        j["touchdown"] = t;
    }
    put(j, "rest_distance_from_pad_m", r.restDistance_m, notFinite);
    put(j, "flight_time_s", r.flightTime_s, notFinite);
    put(j, "sim_time_s", r.simTime_s, notFinite);
    put(j, "propellant_used_kg", r.propellantUsed_kg, notFinite);
    put(j, "max_altitude_m", r.maxAltitude_m, notFinite);
    put(j, "max_airspeed_mps", r.maxAirspeed_mps, notFinite);
    if (r.propellantOut) j["propellant_out"] = {{"time_s", r.propellantOutTime_s}, {"mode", r.propellantOutMode}};
    j["modes"] = nlohmann::json::array();
    for (const ModeEntry& m : r.modes) j["modes"].push_back({{"mode", m.mode}, {"name", modeName(m.mode)}, {"start_s", m.time_s}});
    j["announcements"] = nlohmann::json::array();
    for (const Announcement& a : r.announcements) {
        j["announcements"].push_back({{"time_s", a.time_s}, {"slot", a.slot}, {"file", a.file}});
    }
    if (!r.hostLog.empty()) j["host_log"] = r.hostLog;
    // Figures that were not finite numbers are named here rather than written as null.
    if (!notFinite.empty()) j["not_finite"] = notFinite;
    return j;
}

void printTripsTable(std::ostream& out, const std::vector<TripResult>& results, bool wallClock) {
    const auto row = [&out, wallClock](const std::string& number, const std::string& from, const std::string& to,
                                       const std::string& km, const std::string& outcome, const std::string& touchdown,
                                       const std::string& flight, const std::string& propellant,
                                       const std::string& speed, const std::string& why) {
        char line[256];
        std::snprintf(line, sizeof line, "%-3s %-24s %-24s %8s  %-32s %10s %9s %10s", number.c_str(), from.c_str(),
                      to.c_str(), km.c_str(), outcome.c_str(), touchdown.c_str(), flight.c_str(), propellant.c_str());
        std::string text = line;
        if (wallClock) {
            std::snprintf(line, sizeof line, " %9s", speed.c_str());
            text += line;
        }
        if (!why.empty()) text += "  " + why;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    row("#", "from", "to", "km", "outcome", "touchdown", "flight", "propellant", "speed", "why");
    row("", "", "", "", "", "m from pad", "h:mm:ss", "kg", "x real", "");
    int number = 0, landed = 0;
    for (const TripResult& r : results) {
        const std::string from = r.fromName == "airborne" ? r.fromName
                                 : r.fromPad < 0            ? "near " + r.fromName
                                                            : r.fromName + ":" + std::to_string(r.fromPad);
        const double speed = r.wallTime_s > 0 ? r.simTime_s / r.wallTime_s : 0.0;
        row(std::to_string(++number), from, r.toName + ":" + std::to_string(r.toPad),
            format("%.1f", r.tripDistance_m / 1000), outcomeText(r.outcome),
            r.touchedDown ? padDistanceCell(r.touchdownDistance_m) : "-", clock(r.flightTime_s),
            format("%.0f", r.propellantUsed_kg), format("%.0f", speed),
            r.rangeWarning ? rangeWarningText(r) + (r.outcome == Outcome::LandedOnPad ? "" : "; " + failureReason(r))
                           : failureReason(r));
        if (r.outcome == Outcome::LandedOnPad) ++landed;
    }
    out << landed << " of " << results.size() << " landed on the pad\n";
}

}  // namespace kst::tools
