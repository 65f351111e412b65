// What a flown trip came to: the outcome the flight recorder judged and the figures it kept.
// Plain data, so that a worker process can hand it back and the reports can print it.
#pragma once

#include <string>
#include <vector>

namespace kst::tools {

enum class Outcome {
    LandedOnPad,
    LandedElsewhere,
    NotFlown,  // came to rest, but the autopilot was not flying when it came down
    Crashed,
    StillFlying,
    OnGroundMoving,  // touched down and still moving on the ground at the end
    NeverLifted,
    Diverged,  // the simulated state stopped being finite numbers
    NotEngaged,  // the module refused the engage: the hover cannot lift the vessel
};
const char* outcomeText(Outcome outcome);

// Why the retro covers stayed closed for the whole flight, so the descent had no retro
// braking: No, the pilot opened them or they were open.
enum class CoversClosed {
    No,
    PilotNeverOpens,  // --retro-covers closed
    NoSwitch,         // the scenario opens the glass cockpit, which has no switch for them
};

struct ModeEntry {
    int mode;  // -1: the master switch is off
    double time_s;
};

struct Announcement {
    double time_s;
    int slot;
    std::string file;
};

struct TripResult {
    Outcome outcome = Outcome::StillFlying;
    std::string fromName, toName;
    int fromPad = 0, toPad = 0;       // counted from 0; fromPad -1: not on a pad
    double tripDistance_m = 0.0;      // pad to pad, along the surface
    bool touchedDown = false;         // the figures below are the last touchdown's
    int touchdowns = 0;
    double touchdownTime_s = 0.0;
    double touchdownDistance_m = 0.0; // from the destination pad's centre
    double touchdownSink_mps = 0.0;
    double touchdownGroundSpeed_mps = 0.0;
    double touchdownPitch_rad = 0.0;
    double touchdownBank_rad = 0.0;
    bool touchdownGearUp = false;     // the gear was not fully down
    bool belowSurface = false;        // crashed by passing through the planet's surface
    double restDistance_m = 0.0;      // where it came to rest, or was at the end
    double flightTime_s = 0.0;        // first lift-off to the last touchdown (or to the end)
    double simTime_s = 0.0;           // when the trip ended
    double timeLimit_s = 0.0;         // the simulated time the trip was given
    double propellantUsed_kg = 0.0;
    double maxAltitude_m = 0.0;
    double maxAirspeed_mps = 0.0;
    bool propellantOut = false;
    double propellantOutTime_s = 0.0;
    int propellantOutMode = -1;
    bool cruised = false;             // the cruise mode was flown
    bool descentStarted = false;      // the descent mode was flown
    std::vector<ModeEntry> modes;
    std::vector<Announcement> announcements;
    bool modesKnown = false;
    CoversClosed coversClosed = CoversClosed::No;
    double wallTime_s = 0.0;
    // The engage on the ground as the module judged it, and the vessel then.
    double engageMass_kg = 0.0;
    double engageHoverPropellant_kg = 0.0;  // in the hover group's tank
    double engageLift_kg = 0.0;             // what the hover lifted, where the engage was refused
    bool rangeWarning = false;              // the load's range plainly short of the trip
    double range_km = 0.0;                  // with the warning: the range, and the trip it is short of
    double rangeTrip_km = 0.0;
    std::vector<std::string> hostLog;       // the lines the module wrote into the host's log
};

}  // namespace kst::tools
