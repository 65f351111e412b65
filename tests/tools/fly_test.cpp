// `kst fly` as a user runs it: the default trip lands on its pad, the same inputs give the
// same bytes, and bad input is refused with status 2 before anything is written.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace kst::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct CommandRun {
    int status = -1;
    std::string out;
};

std::string kstBinary() {
    const char* buildDir = std::getenv("KST_BUILD_DIR");
    return buildDir == nullptr ? std::string() : std::string(buildDir) + "/tools/kst";
}

// Runs `kst ARGS` with standard error folded into the output.
CommandRun kst(const std::string& args) {
    CommandRun run;
    const std::string command = kstBinary() + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) run.out += chunk.data();
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("kst_fly_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

class Fly : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        ASSERT_TRUE(fs::exists(kstBinary())) << kstBinary();
    }
};

std::vector<int> modesFlown(const json& summary) {
    std::vector<int> modes;
    for (const json& m : summary.at("modes")) modes.push_back(m.at("mode").get<int>());
    return modes;
}

TEST_F(Fly, DefaultTripLandsOnItsPadWithTheWholeSequence) {
    const CommandRun run = kst("fly --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const json summary = json::parse(run.out);
    EXPECT_EQ(summary.at("outcome"), "landed on the pad");
    EXPECT_LT(summary.at("touchdown").at("distance_from_pad_m").get<double>(), 5.0);
    EXPECT_LT(summary.at("touchdown").at("sink_rate_mps").get<double>(), 3.0);

    const std::vector<int> modes = modesFlown(summary);
    ASSERT_GE(modes.size(), 7u);
    EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + 5), (std::vector<int>{1, 2, 3, 4, 6}));
    // Touchdown, Disengage, then the master switch off.
    EXPECT_EQ(std::vector<int>(modes.end() - 3, modes.end()), (std::vector<int>{99, 0, -1}));

    // The cabin hears the announcements of a normal trip in their order (chimes between).
    std::vector<std::string> heard;
    for (const json& a : summary.at("announcements")) {
        const int slot = a.at("slot").get<int>();
        if (slot != 1) heard.push_back(a.at("file").get<std::string>());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Boarding.wav", "Welcome.wav", "dingdong.wav", "CapDescent.wav",
                                               "BeforeLanding.wav", "dingdong.wav", "AfterLanding.wav"}));
}

TEST_F(Fly, SameInputsGiveIdenticalSummaryTelemetryAndPages) {
    std::array<std::string, 2> summaries, telemetry, pages;
    for (int i = 0; i < 2; ++i) {
        const fs::path csv = scratch("run" + std::to_string(i) + ".csv");
        const fs::path mfd = scratch("run" + std::to_string(i) + ".txt");
        const CommandRun run = kst("fly --to \"Cape Canaveral:5\" --json --telemetry " + csv.string() +
                            " --telemetry-interval 0.5 --mfd " + mfd.string());
        ASSERT_EQ(run.status, 0) << run.out;
        summaries[i] = run.out;
        telemetry[i] = readFile(csv);
        pages[i] = readFile(mfd);
    }
    EXPECT_FALSE(telemetry[0].empty());
    EXPECT_FALSE(pages[0].empty());
    EXPECT_EQ(summaries[0], summaries[1]);
    EXPECT_EQ(telemetry[0], telemetry[1]);
    EXPECT_EQ(pages[0], pages[1]);
}

TEST_F(Fly, BadInputIsRefusedWithStatusTwoAndNothingWritten) {
    struct Case {
        const char* args;
        const char* named;  // what the message must name
    };
    const Case cases[] = {
        {"--to Nowhere:0", "Nowhere"},
        {"--to Habana:9", "pad 9"},
        {"--from Kourou:-1", "-1"},
        {"--vessel /nonexistent/vessel.json", "/nonexistent/vessel.json"},
        {"--step 0", "step"},
        {"--no-such-option", "--no-such-option"},
        {"--jobs 0", "--jobs"},
        {"--jobs 2", "--trips"},
        {"--no-wall-clock", "--trips"},
    };
    for (const Case& c : cases) {
        const fs::path csv = scratch("refused.csv");
        fs::remove(csv);
        const CommandRun run = kst(std::string("fly ") + c.args + " --telemetry " + csv.string());
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_FALSE(fs::exists(csv)) << c.args;
    }
}

TEST_F(Fly, TimeLimitReportsStillFlyingWithStatusOne) {
    const CommandRun run = kst("fly --time-limit 60 --json");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(json::parse(run.out).at("outcome"), "still flying at the time limit");
}

TEST_F(Fly, TripListPrintsOneRowPerTrip) {
    const fs::path trips = scratch("trips.txt");
    std::ofstream(trips) << "# two hops\n\"Cape Canaveral:0\" \"Cape Canaveral:5\"\nKourou:0 Kourou:3\n";
    const CommandRun run = kst("fly --trips " + trips.string());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Cape Canaveral:5"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Kourou:3"), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    int landed = 0;
    std::string last;
    for (std::string line; std::getline(lines, line); last = line) {
        if (line.find("landed on the pad") != std::string::npos) ++landed;
    }
    EXPECT_EQ(last, "2 of 2 landed on the pad");
    EXPECT_EQ(landed, 3) << run.out;  // two rows and the count
}

TEST_F(Fly, TripsFlownInParallelGiveTheSameTableInTheFileOrder) {
    const fs::path trips = scratch("parallel.txt");
    std::ofstream(trips) << "Kourou:0 Kourou:3\nKourou:0 Habana:0 --time-limit 30\n"
                            "\"Cape Canaveral:0\" \"Cape Canaveral:5\"\n";
    std::array<std::string, 2> tables;
    const char* jobs[] = {"--jobs 1", "--jobs 3"};
    for (int i = 0; i < 2; ++i) {
        const CommandRun run = kst("fly --no-wall-clock " + std::string(jobs[i]) + " --trips " + trips.string());
        EXPECT_EQ(run.status, 1) << run.out;
        tables[i] = run.out;
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0].find("x real"), std::string::npos) << tables[0];
    const std::size_t kourou = tables[0].find("Kourou:3"), habana = tables[0].find("Habana:0"),
                      cape = tables[0].find("Cape Canaveral:5");
    EXPECT_TRUE(kourou < habana && habana < cape) << tables[0];
    EXPECT_NE(tables[0].find("still flying at the time limit"), std::string::npos) << tables[0];
    EXPECT_NE(tables[0].find("\n2 of 3 landed on the pad\n"), std::string::npos) << tables[0];
}

// Starts in the air at altitude 0 and speed 0: the gear throws the vessel off the ground at once.
TEST_F(Fly, OutcomeIsJudgedOnTheWholeFlight) {
    struct Case {
        const char* args;
        const char* outcome;
    };
    const Case cases[] = {
        // On Kourou's pad 0 with the autopilot disengaged, or declaring its touchdown at once:
        // nobody flew it there.
        {"--airborne 5.23227,-52.77513,0,0,0 --mode 0 --to Kourou:0", "landed on the pad"},
        {"--airborne 5.23227,-52.77513,0,0,0 --mode 9 --to Kourou:0", "landed on the pad"},
        // Near Cape Canaveral in the cruise mode: the first contact is not the trip's touchdown.
        {"--airborne 28.5,-80.6,0,90,0 --to Habana:0", "landed elsewhere"},
    };
    for (const Case& c : cases) {
        const CommandRun run = kst(std::string("fly --json ") + c.args);
        const json summary = json::parse(run.out, nullptr, false);
        ASSERT_FALSE(summary.is_discarded()) << run.out;
        EXPECT_NE(summary.at("outcome"), c.outcome) << c.args;
        // The cruise start flies on to its pad; the others end without landing.
        const bool onPad = summary.at("outcome") == "landed on the pad";
        EXPECT_EQ(run.status, onPad ? 0 : 1) << c.args << "\n" << run.out;
        if (!onPad) {
            EXPECT_FALSE(summary.at("why").get<std::string>().empty()) << c.args;
        }
        EXPECT_GT(summary.at("flight_time_s").get<double>(), 1.0) << c.args;
    }
}

}  // namespace
}  // namespace kst::testing
