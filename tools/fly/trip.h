// One trip of `kst fly`: the simulated host with the module loaded, a pilot who selects the
// destination on the module's display and engages, and a flight recorder that decides the
// outcome.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "fly/flight_recorder.h"
#include "fly/pilot.h"
#include "fly/time_accel.h"
#include "fly/trip_result.h"
#include "sim/simulation.h"

namespace kst::tools {

struct Place {
    int base = 0;
    int pad = 0;
};

struct Airborne {
    double latitudeDeg = 0.0;
    double longitudeDeg = 0.0;
    double altitude_m = 0.0;  // above the ground
    double headingDeg = 0.0;
    double airspeed_mps = 0.0;
};

// What an onlooker of a trip is shown: every recorded frame and every redrawn display page.
struct TripFrame {
    double time_s = 0.0;
    int mode = -1;  // -1: autopilot off
    double latitudeDeg = 0.0, longitudeDeg = 0.0, altitude_m = 0.0, groundSpeed_mps = 0.0;
    bool contact = false;  // on the ground
    double groundElevation_m = 0.0;  // of the terrain under the vessel, like altitude_m above the mean radius
};

class TripObserver {
public:
    virtual ~TripObserver() = default;
    virtual void frame(const TripFrame& frame) = 0;
    virtual void page(double time_s, int display, const sim::TextSurface& page) = 0;
};

struct TripSetup {
    sim::VesselSpec vessel = sim::defaultVessel();
    std::vector<sim::Base> bases = sim::builtInBases();
    Place from{1, 0};  // Cape Canaveral, pad 0
    Place to{4, 0};    // Habana, pad 0
    bool airborne = false;
    Airborne air;
    int airborneMode = 3;      // mode selected with its digit key before engaging in flight
    double startHeadingDeg = 0.0;
    // A start from a host scenario file: `start` and `scenario` hold what it loads, `from`
    // is the pad the vessel stands on (with fromOnPad), or the nearest pad.
    bool scenarioStart = false;
    std::string scenarioPath;
    sim::StartState start;
    sim::ScenarioStart scenario;
    bool fromOnPad = true;
    PilotHabits pilot;
    double step_s = 1.0 / 60.0;
    double stepJitter_s = 0.0;  // each frame's step drawn within ±this of step_s, seeded
    std::vector<TimeAccelChange> timeAccel;  // the pilot's changes of the time acceleration
    bool xrsound = false;                    // XRSound loaded, its autopilot threshold at 100
    sim::HostGeneration host = sim::HostGeneration::Host2016;
    double timeLimit_s = 4 * 3600.0;
    std::string telemetryPath;  // empty: none
    double telemetryInterval_s = 0.0;  // 0: every frame
    std::string mfdPath;        // empty: none
    std::string recordPath;     // the trip as a host script; empty: none
    std::string effectsPath;    // what the module did, as `kst replay` logs it; empty: none
    // A scenario written as the host saves one, at the first frame's end at or after
    // saveAt_s; empty: none.
    std::string savePath;
    double saveAt_s = 0.0;
    bool progress = false;
    TripObserver* observer = nullptr;  // not owned; outlives the trip
};

// One figure of the telemetry CSV with `decimals` after the point. A figure that is not a
// number (a diverged frame) is an empty cell, which CSV readers take for a missing value; one
// of 1e15 or more is written with an exponent.
std::string telemetryCell(double value, int decimals);

// Surface distance between two points on the mean sphere.
double surfaceDistance(double lng1, double lat1, double lng2, double lat2);

class ScriptRecorder;

class Trip {
public:
    // Throws std::runtime_error on a setup the host cannot fly (bad base or pad).
    explicit Trip(TripSetup setup);
    ~Trip();

    void frame();         // one frame, recorded
    bool finished() const { return finished_; }
    // Frames to the end, then the result. Throws OutputError when an output cannot be written.
    TripResult run();
    TripResult result();  // what has been recorded so far, announcements included
    sim::Simulation& simulation() { return *sim_; }
    const TripSetup& setup() const { return setup_; }
    // Gives the telemetry and the display pages their names; with a record or an effect log,
    // ends the simulation (its displays close, the module unloads) and completes them. False,
    // with `error`, when they could not be written. With a record, nothing of the trip but its
    // result is left afterwards.
    bool finishRecording(std::string& error);
    const ScriptRecorder* recording() const { return recording_.get(); }

private:
    void record();
    void noteEngage();
    void saveIfDue();
    FrameSample sample() const;
    void writeTelemetry();
    void showFrame(const FrameSample& s);
    void showProgress();
    double distanceToPad() const;
    static void onPage(void* context, int display, const sim::TextSurface& page);

    TripSetup setup_;
    std::unique_ptr<ScriptRecorder> recording_;  // outlives the simulation it stands in
    std::unique_ptr<sim::Simulation> sim_;
    Pilot pilot_;
    TimeAccelPilot timeAccelPilot_;
    TripResult result_;  // what the recorder does not see: names, trip distance
    FlightRecorder recorder_;
    std::unique_ptr<OutputFile> telemetry_;
    std::unique_ptr<OutputFile> mfd_;
    std::unique_ptr<OutputFile> save_;
    bool saved_ = false;
    GroundPlace pad_;  // the destination pad
    bool modesKnown_ = false;
    int lastMode_ = -1;
    long nextTelemetrySample_ = 0;
    bool finished_ = false;
    double refusedAt_s_ = -1.0;  // when the module refused the engage; -1: it did not
    double wallStart_s_ = 0.0;
    double lastProgressWall_s_ = 0.0;
};

}  // namespace kst::tools
