// The recorder of `kst fly --record` between a module and the simulated host: what it writes
// before an action, what it leaves out, the answers it cannot carry, and the text of its
// numbers. The module here is the test, calling the vessel it is handed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fly/record.h"
#include "fly/record_writer.h"
#include "sim/simulation.h"

namespace kst::tools {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::path(::testing::TempDir()) / ("kst_recorder_" + std::to_string(::getpid()) + ".jsonl");
        recorder_ = std::make_unique<ScriptRecorder>(RecordSetup{path_.string(), "", "test"});
        sim::SimulationConfig config;
        config.hostGeneration = sim::HostGeneration::Host2024;  // its steps limited, as the script host's
        config.loadModule = false;
        config.interposer = recorder_.get();
        config.start.landed = false;
        config.start.altitude_m = 1234.5;
        config.start.airspeed_mps = 100.0;
        sim_ = std::make_unique<sim::Simulation>(config);
        recorder_->moduleLoaded();
    }
    void TearDown() override { fs::remove(path_); }

    // The record's lines after its header (title, bases, surfaces without read-back).
    std::vector<std::string> finish() {
        sim_.reset();
        std::string error;
        EXPECT_TRUE(recorder_->finish(error)) << error;
        std::vector<std::string> all = lines(path_);
        EXPECT_GE(all.size(), 3u);
        EXPECT_EQ(all[0], "# test");
        EXPECT_EQ(all[2], R"({"vessel":{"surfaceReadBack":false}})");
        return {all.begin() + 3, all.end()};
    }
    host::Vessel& module() { return recorder_->moduleVessel(); }

    fs::path path_;
    std::unique_ptr<ScriptRecorder> recorder_;
    std::unique_ptr<sim::Simulation> sim_;
};

TEST_F(Recording, WritesAnAnswerBeforeItsActionOnlyWhenTheScriptHostWouldAnswerOtherwise) {
    const double altitude = module().heightAboveGround();
    module().groundContact();  // false, as the script host's default
    recorder_->moduleStepped();
    module().heightAboveGround();  // unchanged: nothing to write
    recorder_->moduleStepped();
    const std::vector<std::string> record = finish();

    ASSERT_EQ(record.size(), 3u);
    const json vessel = json::parse(record[0]).at("vessel");
    EXPECT_EQ(vessel.size(), 1u) << record[0];
    EXPECT_EQ(vessel.at("altitude").get<double>(), altitude) << "reads back to the same double";
    EXPECT_EQ(record[1], R"({"step":1})");
    EXPECT_EQ(record[2], R"({"step":1})");
    EXPECT_EQ(recorder_->unrecordable(), 0);
}

// Set outside 0..1 and then stepped, the main engine reads back differently on the two hosts
// within the frame: the simulated host shifts its level by the change the limited step made,
// the script host steps its own clamped level.
TEST_F(Recording, CountsAReadingAfterACommandThatTheScriptHostWouldAnswerOtherwise) {
    module().setEngineLevel(0, 1.5);
    module().incEngineLevel(0, -0.1);
    const double level = module().engineLevel(0);
    recorder_->moduleStepped();
    finish();
    EXPECT_NE(level, 0.9);
    EXPECT_EQ(recorder_->unrecordable(), 1);
    EXPECT_NE(recorder_->firstUnrecordable().find("GetEngineLevel"), std::string::npos)
        << recorder_->firstUnrecordable();
}

TEST_F(Recording, ASecondBaseInOneActionGetsAnEntryOfItsOwn) {
    host::Host& host = recorder_->moduleHost();
    host::ObjectHandle earth = host.objectByName("Earth");
    const host::Vec3 first = module().relativePosition(host.baseByIndex(earth, 0));
    const host::Vec3 second = module().relativePosition(host.baseByIndex(earth, 3));
    recorder_->moduleStepped();
    const std::vector<std::string> record = finish();

    ASSERT_EQ(record.size(), 2u);
    const json vessel = json::parse(record[0]).at("vessel");
    EXPECT_EQ(vessel.at("relPos"), json::array({first.x, first.y, first.z}));
    EXPECT_EQ(vessel.at("baseRelPos").at("3"), json::array({second.x, second.y, second.z}));
    EXPECT_EQ(vessel.at("baseRelPos").size(), 1u);
}

// Every number comes back from the replay's parser as the same double.
TEST(RecordText, NumbersReadBackExactly) {
    const double values[] = {0.1, 5.0, -0.0, 1e300, 4.9e-324, -123456.789012345678,
                             6371012.570000001, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        RecordText text;
        text.put("{\"v\":");
        text.number(value);
        text.put('}');
        const std::string rendered = text.rendered();
        const json parsed = json::parse(rendered);
        const json& v = parsed.at("v");
        const double back = v.is_string() ? (v == "inf" ? INFINITY : -INFINITY) : v.get<double>();
        EXPECT_EQ(back, value) << rendered;
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << rendered;
        EXPECT_TRUE(v.is_string() || v.is_number_float()) << rendered << ": written as a float";
    }
    RecordText nan;
    nan.number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.rendered(), "\"nan\"");
}

}  // namespace
}  // namespace kst::tools
