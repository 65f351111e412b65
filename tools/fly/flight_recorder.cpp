#include "fly/flight_recorder.h"

#include <algorithm>
#include <cmath>

namespace kst::tools {
namespace {

// A landing is judged once the vessel has rested this long after its last touchdown.
constexpr double kRestBeforeEnd_s = 10.0;
// The vessel's centre this far below the terrain under it has gone through the ground.
constexpr double kBelowSurface_m = -1.0;
// Shorter stretches in the air after a contact are bounces or a start's settling, not flights:
// they do not decide who flew the vessel down, and before the first longer one the vessel
// has not lifted off.
constexpr double kBounce_s = 2.0;
// With the autopilot off, nothing will lift a vessel that still moves on the ground this long
// after its touchdown (sliding or rolling): the trip ends there.
constexpr double kMovingOnGroundEnd_s = 300.0;
constexpr double kEmpty_kg = 1e-6;

// A pad distance worked out from the position is finite for any position (the haversine's
// clamp takes a NaN to the far side of the planet): only one given outright is checked. The
// ground speed is finite with its parts (short of speeds near 1e308 m/s).
bool finite(const FrameSample& s) {
    const double values[] = {s.time_s,  s.altitude_m, s.heightAboveGround_m, s.airspeed_mps,  s.sink_mps,     s.eastSpeed_mps, s.northSpeed_mps,
                             s.pitch_rad, s.bank_rad, s.propellant_kg, s.pad != nullptr ? 0.0 : s.padDistance_m};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return s.stateFinite;
}

bool engaged(const FrameSample& s) { return !s.modeKnown || s.mode >= 1; }

// Judged on the last frame before a contact. The hull on the ground: a touchdown with the
// gear not fully down is a crash too.
bool crashes(const FrameSample& before) {
    return !before.gearDown || before.sink_mps > kCrashSink_mps || std::fabs(before.pitch_rad) > kCrashAttitude_rad ||
           std::fabs(before.bank_rad) > kCrashAttitude_rad;
}

}  // namespace

double GroundPlace::distanceFrom_m(double fromLongitude, double fromLatitude) const {
    const double s = std::sin((latitude - fromLatitude) / 2), t = std::sin((longitude - fromLongitude) / 2);
    const double h = s * s + std::cos(fromLatitude) * cosLatitude * t * t;
    return 2 * radius_m * std::asin(std::sqrt(std::min(1.0, h)));
}

const char* outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::LandedOnPad: return "landed on the pad";
        case Outcome::LandedElsewhere: return "landed elsewhere";
        case Outcome::NotFlown: return "on the pad without the autopilot";
        case Outcome::Crashed: return "crashed";
        case Outcome::StillFlying: return "still flying at the time limit";
        case Outcome::OnGroundMoving: return "still moving on the ground";
        case Outcome::NeverLifted: return "did not lift off";
        case Outcome::Diverged: return "the simulation diverged";
        case Outcome::NotEngaged: return "not engaged";
    }
    return "";
}

void FlightRecorder::observe(const FrameSample& s) {
    if (finished_) return;
    if (std::isfinite(s.time_s)) recordMode(s);
    if (!finite(s)) {
        // Figures stay those of the last finite frame.
        result_.simTime_s = std::isfinite(s.time_s) ? s.time_s : previous_.time_s;
        end(Outcome::Diverged, previous_.padDistance());
        return;
    }
    if (!started_) {
        started_ = true;
        startPropellant_kg_ = s.propellant_kg;
        airborne_ = !s.contact;
        if (airborne_) liftoff_s_ = segmentStart_s_ = s.time_s;
        previous_ = s;
    }
    result_.simTime_s = s.time_s;
    result_.maxAltitude_m = std::max(result_.maxAltitude_m, s.altitude_m);
    result_.maxAirspeed_mps = std::max(result_.maxAirspeed_mps, s.airspeed_mps);
    trackPropellant(s);
    // What was burnt, frame by frame: a pad's refuel after a landing adds none.
    burnt_kg_ += std::max(0.0, previous_.propellant_kg - s.propellant_kg);

    if (s.heightAboveGround_m < kBelowSurface_m) {
        result_.belowSurface = true;
        end(Outcome::Crashed, s.padDistance());
    } else if (!s.contact && !airborne_) {
        airborne_ = true;
        segmentStart_s_ = s.time_s;
    } else if (s.contact && airborne_) {
        airborne_ = false;
        // Before the first lift-off a contact is the start pad's bounce, not a touchdown,
        // unless it breaks the vessel.
        if (liftoff_s_ >= 0 || crashes(previous_)) touchdown(s);
    }
    if (airborne_ && liftoff_s_ < 0 && s.time_s - segmentStart_s_ >= kBounce_s) liftoff_s_ = segmentStart_s_;
    if (!finished_) judgeGround(s);
    if (!finished_ && s.time_s >= timeLimit_s_) {
        const Outcome atLimit = airborne_ ? Outcome::StillFlying
                                : result_.touchedDown ? Outcome::OnGroundMoving
                                                      : Outcome::NeverLifted;
        end(atLimit, s.padDistance());
    }
    previous_ = s;
}

void FlightRecorder::recordMode(const FrameSample& s) {
    if (!s.modeKnown) return;
    result_.modesKnown = true;
    if (s.mode != lastMode_) {
        result_.modes.push_back({s.mode, s.time_s});
        lastMode_ = s.mode;
    }
    result_.cruised = result_.cruised || s.mode == 3;
    result_.descentStarted = result_.descentStarted || s.mode == 4;
}

void FlightRecorder::trackPropellant(const FrameSample& s) {
    if (result_.propellantOut || startPropellant_kg_ <= kEmpty_kg || s.propellant_kg > kEmpty_kg) return;
    result_.propellantOut = true;
    result_.propellantOutTime_s = s.time_s;
    result_.propellantOutMode = s.modeKnown ? s.mode : -1;
}

// Judged on the last frame before contact: the gear has not yet braked it.
void FlightRecorder::touchdown(const FrameSample& s) {
    result_.touchedDown = true;
    ++result_.touchdowns;
    result_.touchdownTime_s = s.time_s;
    result_.touchdownDistance_m = s.padDistance();
    result_.touchdownSink_mps = previous_.sink_mps;
    result_.touchdownGroundSpeed_mps = previous_.groundSpeed_mps();
    result_.touchdownPitch_rad = previous_.pitch_rad;
    result_.touchdownBank_rad = previous_.bank_rad;
    result_.touchdownGearUp = !previous_.gearDown;
    if (s.time_s - segmentStart_s_ >= kBounce_s) flownDown_ = engaged(previous_);
    restSince_s_ = -1.0;
    movingSince_s_ = -1.0;
    if (crashes(previous_)) end(Outcome::Crashed, s.padDistance());
}

void FlightRecorder::judgeGround(const FrameSample& s) {
    if (!result_.touchedDown || airborne_) {
        restSince_s_ = movingSince_s_ = -1.0;
        return;
    }
    if (s.atRest) {
        movingSince_s_ = -1.0;
        if (restSince_s_ < 0) restSince_s_ = s.time_s;
        if (s.time_s - restSince_s_ < kRestBeforeEnd_s && s.time_s < timeLimit_s_) return;
        const bool onPad = s.padDistance() <= kPadRadius_m;
        end(!onPad ? Outcome::LandedElsewhere : flownDown_ ? Outcome::LandedOnPad : Outcome::NotFlown,
            s.padDistance());
        return;
    }
    restSince_s_ = -1.0;
    if (s.modeKnown && s.mode >= 1) {
        movingSince_s_ = -1.0;  // the autopilot may still lift it again
        return;
    }
    if (movingSince_s_ < 0) movingSince_s_ = s.time_s;
    if (s.time_s - movingSince_s_ >= kMovingOnGroundEnd_s) end(Outcome::OnGroundMoving, s.padDistance());
}

void FlightRecorder::end(Outcome outcome, double restDistance_m) {
    result_.outcome = outcome;
    result_.restDistance_m = restDistance_m;
    finished_ = true;
}

TripResult FlightRecorder::result() const {
    TripResult r = result_;
    r.timeLimit_s = timeLimit_s_;
    // In the air at the end, the trip flew until then; on the ground, until its last touchdown.
    const double end_s = airborne_ || !r.touchedDown ? r.simTime_s : r.touchdownTime_s;
    const double liftoff_s = liftoff_s_ >= 0 ? liftoff_s_ : airborne_ ? segmentStart_s_ : -1.0;
    r.flightTime_s = liftoff_s >= 0 ? end_s - liftoff_s : 0.0;
    if (!finished_) r.restDistance_m = previous_.padDistance();
    r.propellantUsed_kg = burnt_kg_;
    return r;
}

}  // namespace kst::tools
