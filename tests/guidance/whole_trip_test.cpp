// The example host scripts run through `kst replay`: the whole trip walks the modes in order
// and plays the cabin announcements in their order; the shorter examples reach their ends.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "case_name.h"
#include "scratch_dir.h"

namespace kst::testing {
namespace {

using nlohmann::json;

// examples/ of the source tree, found from this file's own path.
std::string examplesDir() {
    // The source path is cut at its last slash and two levels are climbed, so a relative __FILE__
    // gives a path that holds only from the directory the compiler ran in.
    const std::string self = __FILE__;
    return self.substr(0, self.rfind('/')) + "/../../examples/";
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened raises nothing here: the text comes back empty, and the
    // caller's expectations are what fail.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The effect log of `kst replay` on a script, one JSON object per line.
std::vector<json> replay(const std::string& script) {
    const char* buildDir = std::getenv("KST_BUILD_DIR");
    if (buildDir == nullptr) return {};
    const ScratchDir dir;
    const std::string scriptPath = (dir / "script.jsonl").string();
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before the command below reads it.
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(buildDir) + "/tools/kst replay " + scriptPath;
    std::vector<json> log;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return log;
    std::string line;
    std::array<char, 4096> chunk{};
    // fgets hands over at most 4095 characters at a time, so a longer JSON line arrives in pieces.
    // They are joined until the newline turns up, and only then parsed.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        line += chunk.data();
        if (line.back() != '\n') continue;
        log.push_back(json::parse(line));
        line.clear();
    }
    // A status of 0 means a normal exit with code 0. The check does not stop the test, so the log
    // read so far is still returned and compared.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return log;
}

// Modes and stages hold changes, not frames: a value repeated in successive states is listed once,
// but one that returns later is listed again, as stage 0 is at both ends of the whole trip.
struct Trip {
    std::vector<std::pair<int, int>> modes;  // (APpreset, APmasterOnOff) as it changes
    std::vector<int> stages;                 // announceStage as it changes
    std::vector<int> slots;                  // sound slots played, in order
    json lastState;
};

Trip summarise(const std::vector<json>& log) {
    Trip trip;
    for (const json& entry : log) {
        if (entry.contains("state")) {
            const json& s = entry["state"];
            const std::pair<int, int> mode{s["APpreset"], s["APmasterOnOff"]};
            if (trip.modes.empty() || trip.modes.back() != mode) trip.modes.push_back(mode);
            const int stage = s["announceStage"];
            if (trip.stages.empty() || trip.stages.back() != stage) trip.stages.push_back(stage);
            trip.lastState = s;
        }
        // Entries without a "call" key fall back to the empty string and are passed over.
        if (entry.value("call", "") == "PlayVesselWaveOBSound") {
            // The first argument is compared with itself, so any slot passes; what is pinned is
            // that there are four arguments and the last three are 0, 255 and 0.
            EXPECT_EQ(entry["args"], json::array({entry["args"][0], 0, 255, 0}));
            trip.slots.push_back(entry["args"][0]);
        }
    }
    return trip;
}

class ExampleScripts : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a missing build directory does not
        // show up as an empty log and a failure.
        if (std::getenv("KST_BUILD_DIR") == nullptr) GTEST_SKIP() << "KST_BUILD_DIR not set";
    }
};

TEST_F(ExampleScripts, WholeTripWalksTheModesAndPlaysTheAnnouncementsInOrder) {
    const Trip trip = summarise(replay(readFile(examplesDir() + "whole-trip.jsonl")));
    const std::vector<std::pair<int, int>> modes = {{1, 1}, {2, 1}, {3, 1},  {4, 1}, {6, 1},
                                                    {7, 1}, {9, 1}, {99, 1}, {0, 1}, {0, 0}};
    // The preset drops to 0 while the master switch is still 1, and the switch follows in a later
    // state, hence the two last pairs.
    EXPECT_EQ(trip.modes, modes);
    EXPECT_EQ(trip.stages, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 0}));
    // Boarding, welcome, chime, descent, before landing, chime, after landing.
    EXPECT_EQ(trip.slots, (std::vector<int>{3, 4, 9, 5, 6, 9, 7}));
    EXPECT_EQ(trip.lastState["takeoffTime"], 120.0);
    EXPECT_EQ(trip.lastState["landingTime"], 1920.0);
}

TEST_F(ExampleScripts, WholeTripWithTheAnnouncementsOffPlaysNothing) {
    std::string script = readFile(examplesDir() + "whole-trip.jsonl");
    const std::string engage = "{\"key\": \"SPACE\"}\n";
    const std::size_t at = script.find(engage);
    // This has to stop the test: npos plus the 17 characters of the key line would wrap round to
    // 16 and insert in the middle of the script.
    ASSERT_NE(at, std::string::npos);
    script.insert(at + engage.size(), "{\"key\": \"S\"}\n");

    const Trip trip = summarise(replay(script));
    EXPECT_TRUE(trip.slots.empty());
    // With the announcements off, stages 2, 4, 7, 8 and 9 of the full run do not appear.
    EXPECT_EQ(trip.stages, (std::vector<int>{0, 1, 3, 6, 0}));
    EXPECT_EQ(trip.modes.back(), (std::pair<int, int>{0, 0}));
}

struct ExampleCase {
    const char* file;
    std::vector<std::pair<int, int>> modes;
    std::vector<int> slots;
};

// GoogleTest finds this by the argument's namespace and prints the file name for a failing case
// instead of the struct's bytes.
void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.file; }

class ShortExamples : public ExampleScripts, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(ShortExamples, ReachTheirEnd) {
    const ExampleCase& c = GetParam();
    const Trip trip = summarise(replay(readFile(examplesDir() + c.file)));
    EXPECT_EQ(trip.modes, c.modes);
    EXPECT_EQ(trip.slots, c.slots);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ShortExamples,
    ::testing::Values(ExampleCase{"liftoff.jsonl", {{1, 1}, {2, 1}}, {3}},
                      ExampleCase{"pad-landing.jsonl", {{9, 1}, {99, 1}, {0, 0}}, {}},
                      ExampleCase{"emergency-landing.jsonl", {{5, 1}, {99, 1}, {0, 0}}, {}}),
    [](const auto& info) {
        const std::string file = info.param.file;
        // GoogleTest allows only letters, digits and underscores in a case name, so the extension
        // is cut off and the rest, such as "pad-landing", goes through caseName.
        return caseName(file.substr(0, file.find('.')));
    });

}  // namespace
}  // namespace kst::testing
