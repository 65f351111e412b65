// The flight recorder: watches a trip frame by frame and judges its outcome on the whole
// flight. Every touchdown is judged and a crash anywhere ends the trip; the trip lands when
// the vessel has rested on the ground for a while after its last touchdown, and it lands on
// the pad only where the autopilot flew it down. The planet's surface is never passed, and a
// state that stops being finite ends the trip as diverged.
#pragma once

#include <cmath>

#include "fly/trip_result.h"

namespace kst::tools {

// At rest within this of the destination pad's centre is on the pad.
constexpr double kPadRadius_m = 25.0;
// A touchdown faster or steeper than this is a crash.
constexpr double kCrashSink_mps = 5.0;
constexpr double kCrashAttitude_rad = 30.0 * 3.14159265358979323846 / 180.0;

// A place on a planet's surface, with the cosine of its latitude kept: the distance to the
// trip's pad is asked for from many positions.
struct GroundPlace {
    double longitude = 0.0;  // radians
    double latitude = 0.0;
    double cosLatitude = 1.0;
    double radius_m = 0.0;   // the planet's mean radius

    // Along the ground at the mean radius, by the haversine, from a point (radians).
    double distanceFrom_m(double fromLongitude, double fromLatitude) const;
};

// What the recorder sees of one frame.
struct FrameSample {
    double time_s = 0.0;
    bool contact = false;     // some touchdown point on the ground
    bool atRest = false;      // the host holds the vessel fixed to the ground
    bool stateFinite = true;  // the host's own state (position, velocity, attitude) is finite
    double altitude_m = 0.0;  // of the vessel's centre above the mean radius
    double heightAboveGround_m = 0.0;  // of the vessel's centre above the terrain under it
    double airspeed_mps = 0.0;
    double sink_mps = 0.0;    // downwards positive
    // The horizontal airspeed's east and north parts: the ground speed is worked out only
    // where it is read, at a touchdown.
    double eastSpeed_mps = 0.0;
    double northSpeed_mps = 0.0;
    double groundSpeed_mps() const { return std::hypot(eastSpeed_mps, northSpeed_mps); }
    double pitch_rad = 0.0;
    double bank_rad = 0.0;
    double propellant_kg = 0.0;
    bool gearDown = true;     // fully down
    // The distance along the ground to the destination pad: padDistance_m as given, or with
    // `pad` from the vessel's longitude and latitude, worked out only where the recorder reads
    // it: it decides a few frames of a trip, and costs as much as the rest of the sample.
    double padDistance_m = 0.0;
    const GroundPlace* pad = nullptr;
    double longitude = 0.0;  // radians, with `pad`
    double latitude = 0.0;
    double padDistance() const { return pad != nullptr ? pad->distanceFrom_m(longitude, latitude) : padDistance_m; }
    int mode = -1;  // the autopilot's mode, -1 with the master switch off
    bool modeKnown = false;
};

class FlightRecorder {
public:
    explicit FlightRecorder(double timeLimit_s) : timeLimit_s_(timeLimit_s) {}

    void observe(const FrameSample& s);
    bool finished() const { return finished_; }
    // The judgement so far; what the recorder does not see (names, trip distance,
    // announcements, wall time) is left to the caller.
    TripResult result() const;

private:
    void recordMode(const FrameSample& s);
    void trackPropellant(const FrameSample& s);
    void touchdown(const FrameSample& s);
    void judgeGround(const FrameSample& s);
    void end(Outcome outcome, double restDistance_m);

    double timeLimit_s_;
    TripResult result_;
    bool finished_ = false;
    bool started_ = false;
    bool airborne_ = false;
    double liftoff_s_ = -1.0;         // first lift-off (a stretch in the air of kBounce_s at least)
    double segmentStart_s_ = 0.0;     // start of the current airborne stretch
    bool flownDown_ = false;          // the autopilot flew the last real flight down
    double restSince_s_ = -1.0;
    double movingSince_s_ = -1.0;
    double startPropellant_kg_ = 0.0;
    double burnt_kg_ = 0.0;
    FrameSample previous_;  // the last finite frame; while observing a frame, the one before it
    int lastMode_ = -2;
};

}  // namespace kst::tools
