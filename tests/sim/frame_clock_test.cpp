// Frame steps: a fixed step gives the times the frame count does; a jittered one draws every
// step within its bounds, spread over them, the same draws each time for one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "sim/frame_clock.h"

namespace kst::sim {
namespace {

// Collects a run of steps from a clock through one helper, then compares them with what the clock
// itself reports. The fixed clock must match exactly, so its time has to be a product of frame
// count and step, as a running sum would gather rounding error. The jittered clock is judged by
// bounds and statistics over a long run, and the seeded clocks by comparing whole sequences.
constexpr int kFrames = 20000;

// Reads each step before advancing past it, so the returned values add up to the time of a clock
// that was new.
std::vector<double> steps(FrameClock& clock, int frames) {
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) {
        out.push_back(clock.step());
        clock.advance();
    }
    return out;
}

TEST(FrameClock, FixedStepTimesAreTheFrameCountTimesTheStep) {
    FrameClock clock(1.0 / 60.0, 0.0);
    for (double s : steps(clock, kFrames)) ASSERT_EQ(s, 1.0 / 60.0);
    EXPECT_EQ(clock.frames(), kFrames);
    EXPECT_EQ(clock.time(), kFrames * (1.0 / 60.0));
}

TEST(FrameClock, JitteredStepsStayWithinBoundsAndSpreadOverThem) {
    const struct {
        double step_s, jitter_s;
    } cases[] = {{1.0 / 60.0, 0.01}, {1.0 / 144.0, 0.001}, {0.05, 0.0499}};
    for (const auto& c : cases) {
        FrameClock clock(c.step_s, c.jitter_s);
        const std::vector<double> drawn = steps(clock, kFrames);
        const auto [low, high] = std::minmax_element(drawn.begin(), drawn.end());
        EXPECT_GE(*low, c.step_s - c.jitter_s) << c.step_s;
        EXPECT_LT(*high, c.step_s + c.jitter_s) << c.step_s;
        // For a jitter of 0.01 the draws may span just under 0.02 and must span more than 0.0199.
        EXPECT_GT(*high - *low, 1.99 * c.jitter_s) << c.step_s;
        double sum = 0.0, below = 0.0;
        for (double s : drawn) {
            sum += s;
            below += s < c.step_s ? 1.0 : 0.0;
        }
        // With 20000 even draws the standard deviation of this fraction is about 0.0035, so 0.02
        // leaves more than five deviations.
        EXPECT_NEAR(below / kFrames, 0.5, 0.02) << c.step_s;
        EXPECT_NEAR(clock.time(), sum, 1e-9 * sum) << c.step_s;
    }
}

TEST(FrameClock, OneSeedGivesOneSequence) {
    FrameClock a(1.0 / 60.0, 0.005), b(1.0 / 60.0, 0.005), other(1.0 / 60.0, 0.005, kDefaultFrameSeed + 1);
    const std::vector<double> first = steps(a, 1000);
    EXPECT_EQ(first, steps(b, 1000));
    EXPECT_NE(first, steps(other, 1000));
    EXPECT_EQ(a.time(), b.time());
}

TEST(FrameClock, JitterOutsideZeroToBelowTheStepIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double step_s, jitter_s;
    } cases[] = {{0.01, -1e-6}, {0.01, 0.01}, {0.01, 0.02}, {0.01, nan}, {0.0, 0.0}, {nan, 0.0}};
    for (const auto& c : cases) {
        EXPECT_THROW(FrameClock(c.step_s, c.jitter_s), std::invalid_argument) << c.step_s << " " << c.jitter_s;
    }
}

}  // namespace
}  // namespace kst::sim
