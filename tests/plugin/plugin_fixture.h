// A scripted host with the module loaded, as every plug-in test starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "state/autopilot_state.h"
#include "replay/script_host.h"

namespace kst::test {

inline double numberArg(const replay::Call& call, std::size_t i) {
    const replay::CallArg& arg = call.args.at(i);
    if (const auto* d = std::get_if<double>(&arg)) return *d;
    return std::get<int>(arg);
}

// Bases for the key and space-bar tests: three bases, with 3, 1 and 0 pads.
inline std::vector<replay::ScriptBase> threeBases() {
    const replay::ScriptPad pad{0.0, 0.0, 0, replay::ScriptNav{110.0, 40}};
    return {{"Alpha", {pad, pad, pad}}, {"Bravo", {pad}}, {"Charlie", {}}};
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { host.load(); }

    // The (index, level) pairs of every call of one name, e.g. SetAttitudeRotLevel.
    std::vector<std::pair<int, double>> levels(const std::string& name) const {
        std::vector<std::pair<int, double>> found;
        for (const replay::Call& call : host.callsNamed(name)) {
            found.emplace_back(std::get<int>(call.args.at(0)), numberArg(call, 1));
        }
        return found;
    }
    std::vector<replay::Call> vesselCalls() const {
        std::vector<replay::Call> found;
        for (const replay::Call& call : host.calls()) {
            if (!call.vessel.empty()) found.push_back(call);
        }
        return found;
    }
    bool press(unsigned code, int display = 1) { return host.key(display, code); }

    replay::ScriptHost host;
};

}  // namespace kst::test
