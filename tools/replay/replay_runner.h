// `kst replay` as a function on streams: reads a host script from `in`, writes the effect log
// to `out`, and reports a bad line on `err`. Returns the exit status: 0, or 2 for a bad line
// (one over kMaxLineBytes or with a NUL byte is bad too) or an effect log that could not be
// written.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>

namespace kst::replay {

constexpr std::size_t kMaxLineBytes = 1 << 20;

struct ReplayOptions {
    bool screen = false;  // after each redraw, also the page as the pilot sees it
    bool colour = false;  // ... in the page's colours
    long long maxFrames = 0;  // frames stepped in all before the script is refused; 0: no cap
    // Nothing is printed for lines run while the host's time is before this: the script
    // still runs from its first line, so the module arrives in the state it had then.
    double from_s = -std::numeric_limits<double>::infinity();
};

int runReplay(std::istream& in, std::ostream& out, std::ostream& err,
              const ReplayOptions& options = {});
inline int runReplay(std::istream& in, std::ostream& out, std::ostream& err, bool screen) {
    return runReplay(in, out, err, ReplayOptions{screen, false, 0});
}

}  // namespace kst::replay
