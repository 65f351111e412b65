/*
 * Turns a running simulation into the text of a host scenario, returned as one string.
 * savedScenarioText writes the fixed blocks itself, takes the displays' lines and the module's
 * lines from the simulation, and has vesselBlock write the stock vessel. vesselBlock chooses
 * between the lines of a landed vessel and those of one in flight, whose vectors savedFlight first
 * turns into the host's frames. The loader in scenario_trip.cpp reads these labels back, so a line
 * left out here must match what the loader assumes without it.
 */
#include "fly/scenario_save.h"

#include <cmath>
#include <cstdio>

#include "fly/scenario_flight.h"
#include "sim/earth.h"

namespace kst::tools {
namespace {

constexpr double kRadToDeg = 180.0 / sim::kPi;
constexpr const char* kModeName = "KST";
// Indexed by display number; displays() in scenario_trip.cpp maps Left back to 0 and Right to 1.
constexpr const char* kDisplayNames[] = {"Left", "Right"};

std::string fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string vector(const Eigen::Vector3d& v, int digits) {
    return fixed(v.x(), digits) + " " + fixed(v.y(), digits) + " " + fixed(v.z(), digits);
}

// The stock vessel's animation line, LABEL STATE SPEED: the speed's sign says which way it
// moves (0 at rest). Like the stock vessel's, written only where the state is not 0 (closed
// or up), and here also while it starts to move from there.
void lever(std::string& out, const char* label, double state, bool towardsOne) {
    // A gear at 0.4 on its way down gives "GEAR 0.4000 1.0000", fully down "GEAR 1.0000 0.0000",
    // and leaving the down stop "GEAR 1.0000 -1.0000".
    const double speed = towardsOne ? (state < 1.0 ? 1.0 : 0.0) : (state > 0.0 ? -1.0 : 0.0);
    // The loader starts both levers at state 0, set towards 0, so the missing line reads back as
    // the same state.
    if (state == 0.0 && speed == 0.0) return;
    out += std::string("  ") + label + " " + fixed(state, saved_digits::kLever) + " " + fixed(speed, saved_digits::kLever) + "\n";
}

std::string vesselBlock(sim::Simulation& sim) {
    namespace d = saved_digits;
    const sim::SimVessel& v = sim.vessel();
    std::string out = std::string(kSavedVesselName) + ":DeltaGlider\n";
    if (v.landed()) {
        const sim::FlightState& f = v.flight();
        out += "  STATUS Landed Earth\n";
        out += "  POS " + fixed(f.longitude * kRadToDeg, d::kPos) + " " + fixed(f.latitude * kRadToDeg, d::kPos) + "\n";
        out += "  HEADING " + fixed(f.heading * kRadToDeg, d::kHeading) + "\n";
        out += "  ALT " + fixed(v.heightAboveGround(), d::kAlt) + "\n";
    } else {
        // The time matters: savedFlight turns the vectors back by Earth's angle at that instant,
        // and resumedBody, which takes no time, expects them so.
        const SavedFlight s = savedFlight(v.body(), sim.time());
        out += "  STATUS Orbiting Earth\n";
        out += "  RPOS " + vector(s.rpos_m, d::kRpos) + "\n";
        out += "  RVEL " + vector(s.rvel_mps, d::kRvel) + "\n";
        out += "  AROT " + vector(s.arot_deg, d::kArot) + "\n";
        out += "  VROT " + vector(s.vrot_degps, d::kVrot) + "\n";
    }
    // Every tank is listed, empty ones too, because the loader fills a tank that PRPLEVEL does not
    // name.
    out += "  PRPLEVEL";
    const auto& tanks = v.tankMasses_kg();
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        const double capacity = v.spec().tanks[i].capacity_kg;
        out += " " + std::to_string(i) + ":" + fixed(capacity > 0.0 ? tanks[i] / capacity : 0.0, d::kPrpLevel);
    }
    out += "\n";
    // Each thruster's stored level, beyond 0..1 on the 2016 generation; those at 0 are left out.
    std::string levels;
    const auto& stored = v.storedThrusterLevels();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != 0.0) levels += " " + std::to_string(i) + ":" + fixed(stored[i], d::kThLevel);
    }
    if (!levels.empty()) out += "  THLEVEL" + levels + "\n";
    lever(out, "GEAR", v.gearPosition(), v.gearLeverDown());
    lever(out, "RCOVER", v.retroCoverPosition(), v.retroCoverLeverOpen());
    out += "END\n";
    return out;
}

}  // namespace

std::string savedScenarioText(sim::Simulation& sim, const std::string& description) {
    std::string out = "BEGIN_DESC\n" + description + "\nEND_DESC\n\n";
    // Ten decimals of a day are steps of about 8.6 microseconds.
    out += "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD " + fixed(sim.mjd(), saved_digits::kMjd) + "\nEND_ENVIRONMENT\n\n";
    out += std::string("BEGIN_FOCUS\n  Ship ") + kSavedVesselName + "\nEND_FOCUS\n\n";
    // The virtual cockpit, which has the retro covers' switch.
    out += "BEGIN_VC\nEND_VC\n\n";
    for (int display = 0; display < 2; ++display) {
        if (!sim.host().displayOpen(display)) continue;
        out += std::string("BEGIN_MFD ") + kDisplayNames[display] + "\n  TYPE User\n  MODE " + kModeName + "\n";
        // Written without added indentation: the loader hands these lines to the mode as they
        // stand.
        for (const std::string& line : sim.saveDisplayLines(display)) out += line + "\n";
        out += "END_MFD\n\n";
    }
    out += "BEGIN_SHIPS\n" + vesselBlock(sim) + "END_SHIPS\n";
    if (sim.plugin() != nullptr) {
        out += "\nBEGIN_KST\n";
        for (const std::string& line : sim.saveModuleBlock()) out += line + "\n";
        out += "END\n";
    }
    return out;
}

}  // namespace kst::tools
