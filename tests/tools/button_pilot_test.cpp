// `kst fly --pilot buttons`: a pilot who works the display with the mouse flies the same trip
// as one at the keyboard, and the record says which buttons were pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "kst_command.h"

namespace kst::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class ButtonPilot : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        dir_ = fs::path(::testing::TempDir()) / ("kst_buttons_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Flight {
        CommandRun run;
        std::vector<json> inputs;  // the record's key and button lines
        std::string effects;       // the effect log without the results of those lines
    };

    Flight fly(const std::string& trip, const char* pilot) {
        const fs::path record = dir_ / "r.jsonl", effects = dir_ / "e.jsonl";
        Flight f;
        f.run = shell(kstBinary() + " fly --json " + trip + " --pilot " + pilot + " --record " +
                      record.string() + " --effects " + effects.string());
        std::istringstream recordLines(readFile(record));
        for (std::string line; std::getline(recordLines, line);) {
            const bool input = line.rfind("{\"key\"", 0) == 0 || line.rfind("{\"button\"", 0) == 0;
            if (input) f.inputs.push_back(json::parse(line));
        }
        // The effect log is large: its lines are compared as text.
        std::istringstream effectLines(readFile(effects));
        for (std::string line; std::getline(effectLines, line);) {
            const bool result = line.find(", \"key\": ") != std::string::npos ||
                                line.find(", \"button\": ") != std::string::npos;
            if (!result) f.effects += line + '\n';
        }
        return f;
    }

private:
    fs::path dir_;
};

std::vector<int> buttonsPressed(const std::vector<json>& inputs) {
    std::vector<int> buttons;
    for (const json& j : inputs) {
        if (j.contains("button")) buttons.push_back(j["button"].get<int>());
    }
    return buttons;
}

TEST_F(ButtonPilot, FliesTheKeyPilotsTripWithTheButtons) {
    // Buttons: 0 ENG, 1 BS+, 2 BS-, 3 PD+, 4 PD-; the pilot goes the shorter way round a list.
    const struct {
        const char* trip;
        std::vector<int> buttons;
        std::vector<int> keys;  // key codes the button pilot still presses: mode digits
    } cases[] = {
        {"", {1, 1, 1, 1, 0}, {}},                         // Habana, 4 bases on
        {"--to \"Cape Canaveral:8\"", {1, 4, 4, 0}, {}},   // pad 8 of 10
        {"--to \"Wallops Island:0\"", {2, 2, 2, 0}, {}},   // 3 bases back
        {"--airborne 28.5,-80.6,3000,200,150 --mode 3 --to Habana:1", {1, 1, 1, 1, 3, 0}, {0x04}},
    };
    for (const auto& c : cases) {
        const Flight keys = fly(c.trip, "keys");
        const Flight buttons = fly(c.trip, "buttons");
        ASSERT_EQ(keys.run.status, 0) << c.trip << "\n" << keys.run.out;
        EXPECT_EQ(buttons.run.out, keys.run.out) << c.trip;
        EXPECT_EQ(buttons.effects, keys.effects) << c.trip;
        EXPECT_EQ(buttonsPressed(buttons.inputs), c.buttons) << c.trip;
        EXPECT_TRUE(buttonsPressed(keys.inputs).empty()) << c.trip;
        std::vector<int> keysPressed;
        for (const json& j : buttons.inputs) {
            if (j.contains("key")) keysPressed.push_back(j["key"].get<int>());
        }
        EXPECT_EQ(keysPressed, c.keys) << c.trip;
    }
}

}  // namespace
}  // namespace kst::testing
