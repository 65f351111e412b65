// `kst replay` as a function on streams: reads a host script from `in`, writes the effect log
// to `out`, and reports a bad line on `err`. Returns the exit status: 0, or 2 for a bad line.
#pragma once

#include <iosfwd>

namespace kst::replay {

struct ReplayOptions {
    bool screen = false;  // after each redraw, also the page as the pilot sees it
    bool colour = false;  // ... in the page's colours
};

int runReplay(std::istream& in, std::ostream& out, std::ostream& err,
              const ReplayOptions& options = {});
inline int runReplay(std::istream& in, std::ostream& out, std::ostream& err, bool screen) {
    return runReplay(in, out, err, ReplayOptions{screen, false});
}

}  // namespace kst::replay
