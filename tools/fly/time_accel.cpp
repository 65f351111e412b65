/*
 * Turns the text of --time-accel into a list of changes, then plays that list against the factor
 * in force, one call a frame. parseTimeAccel cuts the text at its commas and parseChange reads
 * each piece. TimeAccelPilot::act works through the list with a cursor that moves only forward, so
 * a change whose moment comes early still waits until the one before it is finished or given up.
 */
#include "fly/time_accel.h"

#include <cmath>
#include <stdexcept>

#include "common/number_text.h"

namespace kst::tools {
namespace {

struct ModeName {
    const char* name;
    int mode;
};

constexpr ModeName kModes[] = {{"lift-off", 1},
                               {"turn-to-base", 2},
                               {"cruise", 3},
                               {"descent", 4},
                               {"emergency-landing", 5},
                               {"base-heading-capture", 6},
                               {"pad-approach", 7},
                               {"pad-heading-capture", 8},
                               {"pad-landing", 9},
                               {"touchdown", 99}};

TimeAccelChange parseChange(const std::string& item, const std::string& text) {
    const std::string form = "--time-accel wants FACTOR or FACTOR@MODE,... or FACTOR@SECONDSs,... (factors " +
                             numberText(kMinTimeAccel) + " to " + numberText(kMaxTimeAccel) +
                             "; modes lift-off, turn-to-base, cruise, descent, emergency-landing, "
                             "base-heading-capture, pad-approach, pad-heading-capture, pad-landing, touchdown), got '" +
                             text + "'";
    TimeAccelChange c;
    const std::size_t at = item.find('@');
    const std::optional<double> factor = parseNumber(item.substr(0, at));
    // Written as a negated range so that a NaN, which fails the comparisons, is refused too.
    if (!factor || !(*factor >= kMinTimeAccel && *factor <= kMaxTimeAccel)) throw std::runtime_error(form);
    c.factor = *factor;
    if (at == std::string::npos) return c;
    const std::string when = item.substr(at + 1);
    for (const ModeName& m : kModes) {
        if (when == m.name) {
            c.mode = m.mode;
            return c;
        }
    }
    if (when.size() > 1 && when.back() == 's') {
        const std::optional<double> time = parseNumber(when.substr(0, when.size() - 1));
        if (time && std::isfinite(*time) && *time >= 0.0) {
            c.time_s = *time;
            return c;
        }
    }
    throw std::runtime_error(form);
}

}  // namespace

std::vector<TimeAccelChange> parseTimeAccel(const std::string& text) {
    std::vector<TimeAccelChange> changes;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last item comma is npos and the length comes out huge; substr cuts it at the end
        // of the text.
        changes.push_back(parseChange(text.substr(start, comma - start), text));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return changes;
}

std::optional<double> TimeAccelPilot::act(double time_s, int mode, double current) {
    if (next_ >= changes_.size()) return std::nullopt;
    const TimeAccelChange& c = changes_[next_];
    // Stays set once the moment has come, since the presses may outlast the mode that set them
    // off. A change with neither mode nor time has time_s at -1 and is due at once.
    due_ = due_ || (c.mode >= 0 ? mode == c.mode : time_s >= c.time_s);
    if (!due_) return std::nullopt;
    if (lastSet_ && current != *lastSet_) {
        lastSet_.reset();
        ++next_;
        due_ = false;
        return std::nullopt;
    }
    constexpr double kPress = 10.0, kSlack = 1e-9;
    // From 1 to 25, ratio 25 sets 10, then ratio 2.5 sets 25 directly. The slack lets a ratio that
    // rounding left a hair under 10 count as a full press.
    const double ratio = c.factor / current;
    std::optional<double> set;
    if (ratio >= kPress * (1 - kSlack)) {
        set = current * kPress;
    } else if (ratio <= (1 + kSlack) / kPress) {
        set = current / kPress;
    } else if (ratio != 1.0) {
        set = c.factor;
    }
    // The last press of a change lands on the factor itself, free of the presses' rounding.
    if (set && std::fabs(*set / c.factor - 1.0) < 1e-6) set = c.factor;
    lastSet_ = set;
    // No press to make means the factor is already in force, which finishes the change as well.
    if (!set || *set == c.factor) {
        ++next_;
        due_ = false;
        lastSet_.reset();
    }
    return set;
}

}  // namespace kst::tools
