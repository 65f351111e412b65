// Any bytes as the lines of a scenario's KST block, loaded while a flight is on: the module
// never crashes, writes at most one log line per block, and a block it logs against leaves
// the autopilot off. A block it takes with the master switch on selects a base and a pad
// that exist and a flight mode that does; the frames after it run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "replay/script_host.h"
#include "state/autopilot_state.h"

namespace {

std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int blocksIn(const std::vector<std::string>& lines) {
    int blocks = 1;
    for (const std::string& line : lines) {
        if (line.find("BEGIN_KST") != std::string::npos) ++blocks;
    }
    return blocks;
}

bool isMode(int mode) { return (mode >= 0 && mode <= 9) || mode == 99; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kst;
    replay::ScriptHost host;
    const replay::ScriptPad pad{0.0, 0.0, 0, replay::ScriptNav{110.0, 40}};
    host.bases = {{"Alpha", {pad, pad, pad}}, {"Cape Canaveral", {pad}}, {"Empty", {}}};
    host.load();
    autopilot.APmasterOnOff = 1;
    autopilot.APpreset = kCruise;
    const std::vector<std::string> lines = linesOf(data, size);
    host.loadState(lines);
    const auto logged = host.callsNamed("oapiWriteLog");
    if (static_cast<int>(logged.size()) > blocksIn(lines)) std::abort();
    if (autopilot.APmasterOnOff == 1) {
        if (!logged.empty()) std::abort();
        if (!isMode(autopilot.APpreset)) std::abort();
        if (autopilot.baseticker < 0 || autopilot.baseticker >= 3) std::abort();
        if (autopilot.padticker < 0 || autopilot.padticker >= static_cast<int>(host.bases[autopilot.baseticker].pads.size())) std::abort();
    }
    host.step(3);
    host.unload();
    return 0;
}
