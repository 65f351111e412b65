// Fixture for flight-mode tests: a scripted host with the module loaded, the autopilot
// engaged, a display open (so the sound add-on is connected) and helpers that read back
// what the module commanded in the last frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "guidance/nav.h"
#include "state/autopilot_state.h"
#include "replay/script_host.h"

namespace kst::testing {

// The smallest host input that the module's conversion (`convert`, increasing) reads as
// `target` or more: exactly `target` where some input gives it, so that a law sees the very
// bound it tests, else the first reading above it.
template <class Convert>
double inputAtLeast(double target, double guess, Convert convert) {
    double x = guess;
    while (convert(x) < target) x = std::nextafter(x, INFINITY);
    while (convert(std::nextafter(x, -INFINITY)) >= target) x = std::nextafter(x, -INFINITY);
    return x;
}

// Host inputs that the module reads as `deg` degrees, `kts` knots, `ft` feet (see above).
inline double radiansFor(double deg) {
    return inputAtLeast(deg, deg / kDegPerRad, [](double rad) { return rad * kDegPerRad; });
}
inline double airspeedFor(double kts) {
    return inputAtLeast(kts, kts / (3.6 * kKnotsFactor), [](double mps) { return toKnots(mps); });
}
inline double altitudeFor(double ft) {
    return inputAtLeast(ft, ft / kFeetPerMetre, [](double m) { return toFeet(m); });
}

class ModeTest : public ::testing::Test {
protected:
    replay::ScriptHost host;
    replay::ScriptVessel& v = host.vessel();

    void SetUp() override {
        host.load();
        host.open(1);
        autopilot.APmasterOnOff = 1;
        v.maxFuel = 1000.0;
        v.propellant = 1000.0;
        host.clearCalls();
    }

    // Runs one frame of `mode`; the calls of that frame only are kept.
    void frame(int mode) {
        autopilot.APpreset = mode;
        host.clearCalls();
        host.step();
    }

    void setHeadingDeg(double deg) { v.heading = radiansFor(deg); }
    void setPitchDeg(double deg) { v.pitch = radiansFor(deg); }
    void setBankDeg(double deg) { v.bank = radiansFor(deg); }
    // Horizon airspeed: sideways, vertical, forward.
    void setSpeeds(double sideways, double vsi, double forward) {
        v.horizonAirspeed = {sideways, vsi, forward};
    }
    void setDistanceToBase(double metres) { v.relPos = {metres, 0.0, 0.0}; }
    // Pad 0 of the only base at the origin; the vessel at the negated offsets.
    void setPadOffsets(double lngOffset, double latOffset) {
        host.bases = {{"Pad base", {replay::ScriptPad{0.0, 0.0, 0, std::nullopt}}}};
        v.equPos = {-lngOffset, -latOffset, 6371010.0};
    }

    // Levels the module gave in this frame with operation `call` on control `target`.
    std::vector<double> levels(const std::string& call, int target) const {
        std::vector<double> found;
        for (const replay::Call& c : host.callsNamed(call)) {
            if (c.args.size() == 2 && std::get<int>(c.args[0]) == target) {
                found.push_back(std::get<double>(c.args[1]));
            }
        }
        return found;
    }
    // The level that counts: the last one given to the control in this frame.
    std::optional<double> last(const std::string& call, int target) const {
        const std::vector<double> found = levels(call, target);
        if (found.empty()) return std::nullopt;
        return found.back();
    }
    std::optional<double> lastMain() const { return last("SetEngineLevel", kMainEngine); }
    std::optional<double> lastHover() const {
        return last("SetThrusterGroupLevel", kHoverGroup);
    }
    std::optional<double> lastTrim() const {
        return last("SetControlSurfaceLevel", kElevatorTrim);
    }
    std::optional<double> lastYaw() const { return last("SetAttitudeRotLevel", kYawAxis); }
    std::optional<double> lastLin(int axis) const { return last("SetAttitudeLinLevel", axis); }

    // Navigation-mode switches of this frame, in order, as "+7" (on) and "-2" (off), and hold
    // altitude's targets as "=199.5" (above the ground) or "=199.5 mean radius".
    std::vector<std::string> navmodeSwitches() const {
        std::vector<std::string> found;
        for (const replay::Call& c : host.calls()) {
            if (c.call == "SetHoverHoldAltitude") {
                std::ostringstream target;
                target << '=' << std::get<double>(c.args[0])
                       << (std::get<replay::BoolArg>(c.args[1]).value ? "" : " mean radius");
                found.push_back(target.str());
                continue;
            }
            const char sign = c.call == "ActivateNavmode" ? '+' : c.call == "DeactivateNavmode" ? '-' : 0;
            if (sign == 0) continue;
            std::string entry(1, sign);
            entry += std::to_string(std::get<int>(c.args[0]));
            found.push_back(entry);
        }
        return found;
    }
    // Sound slots played in this frame, in order.
    std::vector<int> played() const {
        std::vector<int> slots;
        for (const replay::Call& c : host.callsNamed("PlayVesselWaveOBSound")) {
            slots.push_back(std::get<int>(c.args[0]));
        }
        return slots;
    }
    // Position of the first call named `call` in this frame, or -1.
    int indexOf(const std::string& call) const {
        const auto& calls = host.calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].call == call) return static_cast<int>(i);
        }
        return -1;
    }
};

}  // namespace kst::testing
