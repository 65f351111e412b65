// The frame steps of a session. A host runs at whatever frame rate the pilot's machine gives,
// so besides a fixed step each frame's step may be drawn afresh, uniformly within ±jitter of
// the step. The draws come from a generator of the clock's own with a fixed seed: a session
// flies the same steps every time it is run.
#pragma once

#include <cstdint>
#include <random>

namespace kst::sim {

constexpr std::uint64_t kDefaultFrameSeed = 0x4b5354u;

class FrameClock {
public:
    // Throws std::invalid_argument unless step_s > 0 and 0 <= jitter_s < step_s.
    FrameClock(double step_s, double jitter_s, std::uint64_t seed = kDefaultFrameSeed);

    // The step of the frame about to be flown; the same until advance().
    double step() const { return step_s_ + offset_s_; }
    // Ends the frame: the time moves on by its step and the next frame's step is drawn.
    void advance();
    double time() const { return time_s_; }
    long frames() const { return frames_; }

private:
    double draw();

    double step_s_;
    double jitter_s_;
    std::mt19937_64 random_;
    double offset_s_ = 0.0;      // this frame's step minus the nominal step
    double offsetsSum_s_ = 0.0;  // of the frames flown
    double time_s_ = 0.0;
    long frames_ = 0;
};

}  // namespace kst::sim
