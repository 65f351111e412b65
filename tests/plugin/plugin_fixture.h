// A scripted host with the module loaded, as every plug-in test starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/state.h"
#include "replay/script_host.h"

namespace kst::test {

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { host.load(); }

    double numberArg(const replay::Call& call, std::size_t i) const {
        const replay::CallArg& arg = call.args.at(i);
        if (const auto* d = std::get_if<double>(&arg)) return *d;
        return std::get<int>(arg);
    }
    // The calls of one name, as (first argument, second argument) pairs.
    std::vector<std::pair<int, double>> levels(const std::string& name) const {
        std::vector<std::pair<int, double>> found;
        for (const replay::Call& call : host.callsNamed(name)) {
            found.emplace_back(std::get<int>(call.args.at(0)), numberArg(call, 1));
        }
        return found;
    }
    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const replay::Call& call : host.calls()) names.push_back(call.call);
        return names;
    }

    replay::ScriptHost host;
};

}  // namespace kst::test
