// What the records of `kst fly` ask of the replay beyond plain scripts: relative positions
// answered per base, control surfaces that read back only what the script gives, and
// printing from a chosen time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "replay/replay_runner.h"
#include "replay/script_host.h"

namespace kst::replay {
namespace {

using nlohmann::json;

struct ScriptRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

ScriptRun replay(const std::string& script, const ReplayOptions& options = {}) {
    std::istringstream in(script);
    std::ostringstream out, err;
    ScriptRun run;
    run.status = runReplay(in, out, err, options);
    run.err = err.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

json lastState(const ScriptRun& run) {
    for (auto it = run.lines.rbegin(); it != run.lines.rend(); ++it) {
        if (it->find("\"state\"") != std::string::npos) return json::parse(*it).at("state");
    }
    return json();
}

// Engaging on the ground switches the announcements on only when the selected base is at
// least 20 km away, so the announcements show which position the host answered.
TEST(ReplayRecordFields, RelativePositionIsAnsweredPerBaseAndByRelPosForTheRest) {
    const std::string setup =
        R"({"bases": [{"name": "Near", "pads": [{"lng": 0, "lat": 0, "nav": null}]},)"
        R"( {"name": "Far", "pads": [{"lng": 0.1, "lat": 0, "nav": null}]},)"
        R"( {"name": "Other", "pads": [{"lng": 0.2, "lat": 0, "nav": null}]}]})"
        "\n"
        R"({"vessel": {"groundContact": true, "relPos": [100, 0, 0], "baseRelPos": {"1": [30000, 0, 0]}}})"
        "\n"
        R"({"vessel": {"baseRelPos": {"2": [0, 5, 0]}}})"  // merged: base 1 keeps its entry
        "\n"
        R"({"open": 1})"
        "\n";
    struct Case {
        const char* selection;
        int announcements;
    };
    const Case cases[] = {
        {"", 0},                     // base 0 has no entry: relPos, 100 m
        {"{\"key\": \"B\"}\n", 1},   // base 1: its own entry, 30 km
    };
    for (const Case& c : cases) {
        const ScriptRun run = replay(setup + c.selection + "{\"key\": \"SPACE\"}\n{\"dump\": true}\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lastState(run).at("stewardessOn"), c.announcements) << c.selection;
    }
}

// Disengaged, the module washes the trim out: it commands the small level of opposite sign
// until it reads the trim inside the band, and turns the master switch off on reading 0.
TEST(ReplayRecordFields, SurfacesWithoutReadBackAnswerOnlyWhatTheScriptGives) {
    const auto washOut = [](const std::string& readBack) {
        return replay("{\"vessel\": {\"surfaces\": {\"4\": 0.3}" + readBack + "}}\n"
                      "{\"open\": 1}\n{\"key\": \"SPACE\"}\n{\"step\": 4}\n{\"dump\": true}\n");
    };
    const ScriptRun immediate = washOut("");
    const ScriptRun held = washOut(", \"surfaceReadBack\": false");
    ASSERT_EQ(immediate.status, 0) << immediate.err;
    ASSERT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(lastState(immediate).at("APmasterOnOff"), 0) << "read back: -0.001, then 0";
    EXPECT_EQ(lastState(held).at("APmasterOnOff"), 1) << "the trim still reads 0.3";
    std::size_t commands = 0;
    for (const std::string& line : held.lines) {
        if (line.find(R"("SetControlSurfaceLevel", "args": [4, -0.001])") != std::string::npos) ++commands;
    }
    EXPECT_EQ(commands, 4u) << "the same command every frame";
}

// As on the real host a setter moves the reading by the change it makes to the level, so a
// reading in the same frame carries that sum's rounding; after the frame it is the level.
TEST(ReplayRecordFields, EngineAndHoverReadingsMoveByTheChangeUntilTheFrameEnds) {
    ScriptHost host;
    host::Vessel& v = *host.focusVessel();
    host.vessel().mainLevel = 0.1;
    host.vessel().hoverLevel = 0.2;
    v.setEngineLevel(0, 0.3);
    v.setThrusterGroupLevel(2, 0.9);
    EXPECT_EQ(v.engineLevel(0), 0.30000000000000004) << "(0.1 + 0.3) - 0.1";
    EXPECT_EQ(v.thrusterGroupLevel(2), 0.9000000000000001) << "(0.2 + 0.9) - 0.2";
    EXPECT_EQ(host.vessel().mainLevel, 0.3);
    host.step();
    EXPECT_EQ(v.engineLevel(0), 0.3);
    EXPECT_EQ(v.thrusterGroupLevel(2), 0.9);
}

// The module reads the height above the ground: the altitude above the mean radius less the
// ground's elevation, which a later line leaves as it was unless it gives it again. The data
// page prints that height in feet.
TEST(ReplayRecordFields, ElevationLowersTheHeightTheModuleReads) {
    struct Case {
        const char* vesselLines;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"vessel": {"altitude": 1200}})", "3937 Alt feet"},  // no elevation: over the mean radius
        {R"({"vessel": {"altitude": 1200, "elevation": 1190}})", "33 Alt feet"},
        {R"({"vessel": {"elevation": 1190}})" "\n" R"({"vessel": {"altitude": 1195}})", "16 Alt feet"},
        {R"({"vessel": {"altitude": 1200, "elevation": 1190}})" "\n" R"({"vessel": {"elevation": 0}})",
         "3937 Alt feet"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = replay(std::string(c.vesselLines) + "\n{\"open\": 1}\n{\"key\": \"D\"}\n{\"redraw\": 1}\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string shown;
        for (const std::string& line : run.lines) {
            const json entry = json::parse(line);
            if (entry.value("call", "") != "TextOutA") continue;
            const std::string text = entry.at("args").at(0);
            if (text.find("Alt feet") != std::string::npos) shown = text;
        }
        EXPECT_EQ(shown, c.shown) << c.vesselLines;
    }
}

TEST(ReplayRecordFields, BadValuesStopTheRun) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {R"({"vessel": {"baseRelPos": {"one": [1, 2, 3]}}})", "line 1: \"baseRelPos\" key \"one\" must be an integer\n"},
        {R"({"vessel": {"baseRelPos": {"1": [1, 2]}}})", "line 1: \"baseRelPos\" must be an array of three numbers\n"},
        {R"({"vessel": {"baseRelPos": [1, 2, 3]}})", "line 1: \"baseRelPos\" must be an object\n"},
        {R"({"vessel": {"surfaceReadBack": 0}})", "line 1: \"surfaceReadBack\" must be true or false\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = replay(std::string(c.line) + "\n");
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.err, c.message);
    }
}

// From a chosen time the log is the whole run's log from the first line run at that time,
// `at` numbers and all; nothing before it is printed, pages included.
TEST(ReplayRecordFields, FromPrintsTheRunFromTheFirstLineAtThatTime) {
    const std::string script =
        "{\"open\": 1}\n"
        "{\"time\": 1.5}\n"
        "{\"key\": \"D\"}\n"
        "{\"redraw\": 1}\n"
        "{\"time\": 2.0}\n"
        "{\"key\": \"D\"}\n"
        "{\"redraw\": 1}\n";
    const ScriptRun whole = replay(script);
    ReplayOptions from;
    from.from_s = 2.0;
    from.screen = true;
    const ScriptRun later = replay(script, from);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(later.status, 0) << later.err;

    std::vector<std::string> expected;
    for (const std::string& line : whole.lines) {
        if (json::parse(line).at("at").get<int>() >= 6) expected.push_back(line);
    }
    std::vector<std::string> logged;
    int pages = 0;
    for (const std::string& line : later.lines) {
        if (line.rfind("{\"at\"", 0) == 0) logged.push_back(line);
        if (line.rfind("--- display 1, line ", 0) == 0) {
            ++pages;
            EXPECT_EQ(line, "--- display 1, line 7 ---");
        }
    }
    EXPECT_EQ(logged, expected);
    EXPECT_EQ(logged.front(), R"({"at": 6, "key": 32, "consumed": true})");
    EXPECT_EQ(pages, 1);
}

}  // namespace
}  // namespace kst::replay
