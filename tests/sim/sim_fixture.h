// Vessels for the simulator's tests, flown by the physics alone (no module loaded).
#pragma once

#include <memory>

#include "sim/earth.h"
#include "sim/sim_vessel.h"
#include "sim/vessel_config.h"

namespace kst::sim::test {

// Builds start states from angles in degrees and flies one vessel from them at a fixed 60 steps
// per second, with no simulation or module around it. A test makes a state, may adjust its fields,
// and hands it to the vessel before running it.
constexpr double kStep_s = 1.0 / 60.0;
constexpr double kDeg = kDegToRad;

struct FlyingVessel {
    explicit FlyingVessel(const StartState& start, const VesselSpec& spec = defaultVessel(),
                          const VesselWorld& world = {})
        : vessel(std::make_unique<SimVessel>(spec, start, 0.0, world)) {}

    void run(double seconds) {
        // Rounds to the nearest frame, as a quotient such as 65.999 would otherwise lose one: 1.1
        // s gives 66.
        const long frames = static_cast<long>(seconds / kStep_s + 0.5);
        for (long i = 0; i < frames; ++i) stepOnce();
    }
    void stepOnce() {
        // The step gets the time at its beginning, so the clock moves on afterwards.
        vessel->step(time, kStep_s);
        ++frames;
        // Computed from the count, so rounding does not build up over long runs.
        time = frames * kStep_s;
    }

    std::unique_ptr<SimVessel> vessel;
    long frames = 0;
    double time = 0.0;
};

inline StartState onGround(double lngDeg = -80.6759, double latDeg = 28.52276, double headingDeg = 0) {
    StartState s;
    s.longitude = lngDeg * kDeg;
    s.latitude = latDeg * kDeg;
    s.heading = headingDeg * kDeg;
    s.landed = true;
    return s;
}

inline StartState inFlight(double altitude_m, double airspeed_mps, double headingDeg = 0,
                           double latDeg = 28.5, double lngDeg = -80.6) {
    StartState s;
    s.longitude = lngDeg * kDeg;
    s.latitude = latDeg * kDeg;
    s.heading = headingDeg * kDeg;
    s.landed = false;
    s.altitude_m = altitude_m;
    s.airspeed_mps = airspeed_mps;
    return s;
}

}  // namespace kst::sim::test
