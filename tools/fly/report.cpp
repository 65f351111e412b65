#include "fly/report.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace kst::tools {
namespace {

std::string format(const char* fmt, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, a);
    return buffer;
}

std::string clock(double seconds) {
    char buffer[32];
    const long s = static_cast<long>(seconds + 0.5);
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buffer;
}

std::string place(const std::string& name, int pad, bool airborne) {
    return airborne ? name : name + " pad " + std::to_string(pad);
}

}  // namespace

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

void printSummary(std::ostream& out, const TripResult& r) {
    const bool airborne = r.fromName == "airborne";
    out << "Trip: " << place(r.fromName, r.fromPad, airborne) << " -> " << place(r.toName, r.toPad, false)
        << format(" (%.1f km)", r.tripDistance_m / 1000) << "\n";
    out << "Outcome: " << outcomeText(r.outcome) << "\n";
    if (r.touchedDown) {
        out << "Touchdown: " << format("%.1f m from the pad centre", r.touchdownDistance_m)
            << format(", sink rate %.2f m/s", r.touchdownSink_mps)
            << format(", ground speed %.2f m/s", r.touchdownGroundSpeed_mps) << "\n";
        out << "Came to rest: " << format("%.1f m from the pad centre", r.restDistance_m) << "\n";
    } else {
        out << "Touchdown: none; " << format("%.1f km to go", r.restDistance_m / 1000) << "\n";
    }
    out << "Flight time: " << format("%.1f s", r.flightTime_s) << " (" << clock(r.flightTime_s) << ")\n";
    out << "Propellant used: " << format("%.1f kg", r.propellantUsed_kg) << "\n";
    out << "Highest altitude: " << format("%.0f m", r.maxAltitude_m)
        << format(", highest airspeed: %.1f m/s", r.maxAirspeed_mps) << "\n";
    out << "Modes flown:";
    if (!r.modesKnown) out << " (not readable from this module build)";
    for (const ModeEntry& m : r.modes) {
        out << "\n  " << format("%9.1f s  ", m.time_s) << (m.mode >= 0 ? std::to_string(m.mode) + " " : "")
            << modeName(m.mode);
    }
    out << "\nAnnouncements heard:";
    if (r.announcements.empty()) out << " none";
    for (const Announcement& a : r.announcements) {
        out << "\n  " << format("%9.1f s  ", a.time_s) << a.file << " (slot " << a.slot << ")";
    }
    out << "\n";
}

nlohmann::json summaryJson(const TripResult& r) {
    nlohmann::json j;
    j["from"] = {{"base", r.fromName}, {"pad", r.fromPad}};
    j["to"] = {{"base", r.toName}, {"pad", r.toPad}};
    j["trip_distance_m"] = r.tripDistance_m;
    j["outcome"] = outcomeText(r.outcome);
    j["touched_down"] = r.touchedDown;
    if (r.touchedDown) {
        j["touchdown"] = {{"distance_from_pad_m", r.touchdownDistance_m},
                          {"sink_rate_mps", r.touchdownSink_mps},
                          {"ground_speed_mps", r.touchdownGroundSpeed_mps}};
    }
    j["rest_distance_from_pad_m"] = r.restDistance_m;
    j["flight_time_s"] = r.flightTime_s;
    j["sim_time_s"] = r.simTime_s;
    j["propellant_used_kg"] = r.propellantUsed_kg;
    j["max_altitude_m"] = r.maxAltitude_m;
    j["max_airspeed_mps"] = r.maxAirspeed_mps;
    j["modes"] = nlohmann::json::array();
    for (const ModeEntry& m : r.modes) j["modes"].push_back({{"mode", m.mode}, {"name", modeName(m.mode)}, {"start_s", m.time_s}});
    j["announcements"] = nlohmann::json::array();
    for (const Announcement& a : r.announcements) {
        j["announcements"].push_back({{"time_s", a.time_s}, {"slot", a.slot}, {"file", a.file}});
    }
    return j;
}

void printTripsTable(std::ostream& out, const std::vector<TripResult>& results) {
    char line[256];
    std::snprintf(line, sizeof line, "%-3s %-24s %-24s %8s  %-30s %10s %9s %10s %9s\n", "#", "from", "to", "km",
                  "outcome", "touchdown", "flight", "propellant", "speed");
    out << line;
    std::snprintf(line, sizeof line, "%-3s %-24s %-24s %8s  %-30s %10s %9s %10s %9s\n", "", "", "", "", "",
                  "m from pad", "h:mm:ss", "kg", "x real");
    out << line;
    int i = 0;
    for (const TripResult& r : results) {
        const std::string from = r.fromName == "airborne" ? r.fromName : r.fromName + ":" + std::to_string(r.fromPad);
        const std::string to = r.toName + ":" + std::to_string(r.toPad);
        const std::string touchdown = r.touchedDown ? format("%.1f", r.touchdownDistance_m) : "-";
        std::snprintf(line, sizeof line, "%-3d %-24s %-24s %8.1f  %-30s %10s %9s %10.0f %9.0f\n", ++i,
                      from.c_str(), to.c_str(), r.tripDistance_m / 1000, outcomeText(r.outcome), touchdown.c_str(),
                      clock(r.flightTime_s).c_str(), r.propellantUsed_kg,
                      r.wallTime_s > 0 ? r.simTime_s / r.wallTime_s : 0.0);
        out << line;
    }
}

}  // namespace kst::tools
