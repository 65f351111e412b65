// The pilot's time acceleration through a trip: `--time-accel 10` for the whole trip, or a
// schedule of changes as a pilot makes them, `10@cruise,1@descent` (on entering the
// autopilot's mode) or `100@600s,1@1200s` (at a simulated time). A pilot works the host's
// keys, each press ten times up or down, one press a frame; a factor that is not a power of
// ten away is set at once in the last frame, as the host's time dialog does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kst::tools {

constexpr double kMinTimeAccel = 0.1;
constexpr double kMaxTimeAccel = 100000.0;

struct TimeAccelChange {
    double factor = 1.0;
    int mode = -1;         // on entering this autopilot mode, or
    double time_s = -1.0;  // at this simulated time; neither: at the start
};

// Throws std::runtime_error with the text as typed.
std::vector<TimeAccelChange> parseTimeAccel(const std::string& text);

class TimeAccelPilot {
public:
    explicit TimeAccelPilot(std::vector<TimeAccelChange> changes) : changes_(std::move(changes)) {}
    // The factor to set in this frame (one press), if any: changes are taken in their order,
    // each once its moment has come. A pilot who sees the figure changed by someone else
    // (the module's guard) between presses leaves the change there.
    std::optional<double> act(double time_s, int mode, double current);

private:
    std::vector<TimeAccelChange> changes_;
    std::size_t next_ = 0;
    bool due_ = false;
    std::optional<double> lastSet_;  // the pilot's last press of the change under way
};

}  // namespace kst::tools
