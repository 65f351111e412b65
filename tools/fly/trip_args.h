// What one trip is asked to be, as typed on the command line or a trips line, and the setup
// it becomes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "fly/scenario_file.h"
#include "fly/trip.h"

namespace kst::tools {

// What one trip is asked to be, as typed.
struct TripArgs {
    std::string from = "Cape Canaveral:0";
    std::string to = "Habana:0";
    std::string airborne;  // "LAT,LNG,ALT,HEADING,SPEED"
    int mode = 3;
    double headingDeg = 0.0;
    double step_s = 1.0 / 60.0;
    double stepJitter_s = 0.0;
    std::string timeAccel = "1";  // FACTOR or a schedule of FACTOR@WHEN
    bool xrsound = false;         // XRSound loaded, with its autopilot threshold
    double timeLimit_s = 4 * 3600.0;
    std::string vesselFile;
    std::string worldFile;
    std::string retroCovers = "open";  // or "closed": the pilot never opens them
    std::string gear = "worked";       // or "down": the pilot never raises it
    std::string propellant;            // "TANK:FRACTION,...": the tanks' loads at the start
    std::string pilot = "keys";        // or "buttons": the pilot works the display's buttons
    std::string host = "2016";         // or "2024": the host generation whose level rules apply
    bool flat = false;                 // every base at the mean radius, no terrain
    std::string scenario;              // a host scenario file: the start, the cockpit, the destination
    std::string flightModel;           // "complex" or "easy"; empty: easy, complex with a scenario
    std::string refuelOnPad = "on";    // or "off": a scenario's BASE placement keeps its load
    bool modeGiven = false, headingGiven = false, refuelGiven = false;
    bool fromGiven = false, toGiven = false;
};

// The options a trip line may carry as well as the command line.
struct FlightOptions {
    CLI::Option* mode;
    CLI::Option* heading;
    CLI::Option* refuel;
};

FlightOptions addFlightOptions(CLI::App& app, TripArgs& a);
void noteGiven(const FlightOptions& o, TripArgs& a);

// Arguments CLI11 left over, in the order they were typed.
void refuseExtras(const std::vector<std::string>& extras);

// Vessel and world files already read, by the name they were given: a list of trips naming
// one file on every line reads it once (a pipe can only be read once at all).
struct LoadedFiles {
    std::map<std::string, sim::VesselSpec> vessels;
    std::map<std::string, std::vector<sim::Base>> worlds;
    std::map<std::string, ScenarioFile> scenarios;  // what they do not model is named once
};

// The trip's setup, its bounds checked; vessel and world files are read through `loaded`
// when given. No outputs and no progress line: those are the command's.
TripSetup makeSetup(const TripArgs& a, LoadedFiles* loaded = nullptr);

}  // namespace kst::tools
