// A scripted host with the module loaded and display 1 open on a vessel in steady flight:
// 500 m up, 100 m/s over the ground, 50 km from the default base, fuel for 1000 s. The master
// switch is off and the mode is 2, so the status page lists no alert until a test makes one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "guidance/nav.h"
#include "state/autopilot_state.h"
#include "replay/script_host.h"

namespace kst::test {

constexpr int kCellW = 9;
constexpr int kCellH = 11;

// One text of a redraw, with the colour in force when it was drawn.
struct Drawn {
    std::string text;
    std::optional<host::Colour> colour;
    int x = 0;
    int y = 0;
    int row() const { return y / kCellH; }
    int column() const { return (x - kCellW / 2) / kCellW; }
};

// An input x for which x * factor (factor > 0) gives exactly `target`, to put a figure
// right on a bound; callers check that it does.
inline double inputGiving(double target, double factor) {
    constexpr double kUp = std::numeric_limits<double>::infinity();
    double x = target / factor;
    for (int i = 0; i < 64 && x * factor != target; ++i) {
        x = std::nextafter(x, x * factor < target ? kUp : -kUp);
    }
    return x;
}

// The lowest input x for which x * factor (factor > 0) reaches `target`.
inline double lowestInputReaching(double target, double factor) {
    constexpr double kUp = std::numeric_limits<double>::infinity();
    double x = target / factor;
    while (x * factor < target) x = std::nextafter(x, kUp);
    while (std::nextafter(x, -kUp) * factor >= target) x = std::nextafter(x, -kUp);
    return x;
}

class DisplayTest : public ::testing::Test {
public:
    void SetUp() override { reset(); }

    // Back to the load state and the steady flight; table-driven tests call it per case.
    void reset() {
        host.load();
        host.bases = {{"Default", {replay::ScriptPad{0.0, 0.0, 0, replay::ScriptNav{110.0, 40}}}}};
        replay::ScriptVessel& v = host.vessel();
        v = replay::ScriptVessel{};
        v.name = "V1";
        v.altitude = 500.0;
        v.airspeed = 100.0;
        v.horizonAirspeed = {0.0, -5.0, 100.0};
        v.relPos = {30000.0, 40000.0, 0.0};
        v.propellant = 1000.0;
        v.maxFuel = 1000.0;
        v.flowrate = 1.0;
        v.apDist = 6400000.0;
        v.equPos = {-0.01, 0.0, 6371010.0};  // the pad lies due east
        autopilot.APpreset = kTurnToBase;
        ASSERT_TRUE(host.open(1));
        host.clearCalls();
    }

    replay::ScriptVessel& vessel() { return host.vessel(); }
    void setGroundSpeed(double metresPerSecond) { vessel().horizonAirspeed = {0.0, -5.0, metresPerSecond}; }
    void setDistance(double metres) { vessel().relPos = {metres, 0.0, 0.0}; }
    void setTimeToEmpty(double seconds) {
        vessel().propellant = seconds;
        vessel().maxFuel = seconds;
        vessel().flowrate = 1.0;
    }
    void showDataPage() { autopilot.dataPageOn = 1; }

    std::vector<std::string> redraw(int id = 1) { return host.redraw(id); }

    // The texts of the last redraw, in drawing order.
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> texts;
        std::optional<host::Colour> colour;
        for (const replay::Call& call : host.lastDrawing()) {
            if (call.call == "SetTextColor") {
                colour = static_cast<host::Colour>(
                    std::stoul(std::get<std::string>(call.args.at(0)), nullptr, 16));
            } else if (call.call == "TextOutA") {
                texts.push_back({std::get<std::string>(call.args.at(0)), colour, *call.x, *call.y});
            }
        }
        return texts;
    }
    // The last text drawn at that cell.
    std::optional<Drawn> textAt(int column, int row) const {
        std::optional<Drawn> found;
        for (const Drawn& d : drawn()) {
            if (d.x == column * kCellW + kCellW / 2 && d.y == row * kCellH) found = d;
        }
        return found;
    }

    // The slots of the sound add-on's play calls, in order.
    std::vector<std::vector<int>> plays() const { return soundCalls("PlayVesselWaveOBSound"); }
    std::vector<std::vector<int>> stops() const { return soundCalls("StopVesselWave"); }
    std::vector<std::vector<int>> soundCalls(const std::string& name) const {
        std::vector<std::vector<int>> found;
        for (const replay::Call& call : host.callsNamed(name)) {
            std::vector<int> args;
            for (const replay::CallArg& arg : call.args) args.push_back(std::get<int>(arg));
            found.push_back(args);
        }
        return found;
    }
    int playsOf(int slot) const {
        int n = 0;
        for (const auto& args : plays()) n += args.at(0) == slot ? 1 : 0;
        return n;
    }

    replay::ScriptHost host;
};

}  // namespace kst::test
