#include "sim/frame_clock.h"

#include <cmath>
#include <stdexcept>

namespace kst::sim {

FrameClock::FrameClock(double step_s, double jitter_s, std::uint64_t seed)
    : step_s_(step_s), jitter_s_(jitter_s), random_(seed) {
    if (!(std::isfinite(step_s) && step_s > 0.0)) throw std::invalid_argument("frame step must be above 0");
    if (!(jitter_s >= 0.0 && jitter_s < step_s)) {
        throw std::invalid_argument("frame step jitter must be at least 0 and below the step");
    }
    offset_s_ = draw();
}

void FrameClock::advance() {
    ++frames_;
    offsetsSum_s_ += offset_s_;
    // The nominal steps from the frame count, so that long flights gather no rounding drift;
    // the offsets stay small, their sum a random walk.
    time_s_ = static_cast<double>(frames_) * step_s_ + offsetsSum_s_;
    offset_s_ = draw();
}

// Uniform in [-jitter, jitter), from the generator's bits alone: the standard library's
// distributions may differ between library builds, the generator's sequence may not.
double FrameClock::draw() {
    if (jitter_s_ == 0.0) return 0.0;
    const double unit = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    return jitter_s_ * (2.0 * unit - 1.0);
}

}  // namespace kst::sim
