// Any bytes as a host script: the replay ends with status 0 or 2, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "replay/replay_runner.h"

namespace {

// Takes every byte and keeps none: the effect log is not what is under test.
class Discard final : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Enough frames for the module's modes to move, few enough that an input stays quick.
constexpr long long kMaxFrames = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Discard sink;
    std::ostream out(&sink), err(&sink);
    kst::replay::ReplayOptions options;
    options.screen = size % 2 == 1;  // the terminal view on half the inputs
    options.maxFrames = kMaxFrames;
    const int status = kst::replay::runReplay(in, out, err, options);
    if (status != 0 && status != 2) std::abort();
    return 0;
}
