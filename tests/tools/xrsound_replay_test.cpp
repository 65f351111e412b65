// Each example script with XRSound in place of OrbiterSound: the same slots loaded, played,
// looped and stopped at the same lines, call for call.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/replay_runner.h"

namespace kst::replay {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Log {
    std::vector<json> lines;  // sound calls in one shape for both add-ons, the rest as they are
    int engineRequests = 0;
};

// OrbiterSound's volume runs to 255, XRSound's to 1; the frequency is OrbiterSound's alone.
json common(const json& call) {
    const std::string name = call["call"];
    const json& a = call["args"];
    const int at = call["at"];
    if (name == "LoadVesselWaveOBSound") return {at, "load", a[0], a[1]};
    if (name == "LoadWav" && a[2] == 7) return {at, "load", a[0], a[1]};
    if (name == "PlayVesselWaveOBSound") return {at, "play", a[0], a[1] == 1, a[2]};
    if (name == "PlayWav") return {at, "play", a[0], a[1], std::lround(a[2].get<double>() * 255.0)};
    if (name == "StopVesselWave" || name == "StopWav") return {at, "stop", a[0]};
    return call;
}

Log replayed(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(runReplay(in, out, err, false), 0) << err.str();
    Log log;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const json j = json::parse(line);
        const std::string call = j.value("call", "");
        if (call == "SoundOption") continue;  // OrbiterSound's only
        if (call == "GetModuleXRSoundEngineInstance") {
            EXPECT_EQ(j["args"], json::array({"KST"}));
            ++log.engineRequests;
            continue;
        }
        log.lines.push_back(j.contains("call") ? common(j) : j);
    }
    return log;
}

TEST(XRSoundReplay, ExamplesPlayTheSameSlotsAtTheSameLines) {
    for (const auto& entry : fs::directory_iterator(fs::path(KST_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".jsonl") continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string script = text.str();
        if (script.find("{\"sound\"") != std::string::npos) continue;  // chooses its own add-ons
        // The first line is a comment: replaced, the line numbers stay.
        ASSERT_EQ(script[0], '#') << entry.path();
        const std::string withXRSound =
            "{\"sound\": \"absent\", \"xrsound\": \"present\"}" + script.substr(script.find('\n'));

        const Log orbiterSound = replayed(script);
        const Log xrsound = replayed(withXRSound);
        EXPECT_EQ(orbiterSound.engineRequests, 0) << entry.path();
        EXPECT_GT(xrsound.engineRequests, 0) << entry.path();
        ASSERT_EQ(xrsound.lines.size(), orbiterSound.lines.size()) << entry.path();
        for (std::size_t i = 0; i < xrsound.lines.size(); ++i) {
            ASSERT_EQ(xrsound.lines[i], orbiterSound.lines[i]) << entry.path() << " line " << i;
        }
    }
}

}  // namespace
}  // namespace kst::replay
