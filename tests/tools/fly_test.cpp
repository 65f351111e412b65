// `kst fly` as a user runs it: the default trip lands on its pad, the same inputs give the
// same bytes, and bad input is refused with status 2 before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kst_command.h"
#include "scratch_dir.h"

namespace kst::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs `kst ARGS` with standard error folded into the output.
CommandRun kst(const std::string& args) { return shell(kstBinary() + " " + args + " 2>&1"); }

class Fly : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        ASSERT_TRUE(fs::exists(kstBinary())) << kstBinary();
        ASSERT_FALSE(scratch_.path().empty());
    }
    fs::path scratch(const std::string& name) const { return scratch_ / name; }
    fs::path emptyDir(const std::string& name) const {
        const fs::path dir = scratch(name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

private:
    ScratchDir scratch_;
};

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

// A varying frame time is drawn from a fixed seed: two runs fly the same frames, each step
// within its bounds, and the steps do vary.
TEST_F(Fly, JitteredStepsAreTheSameOnEveryRunAndStayWithinTheirBounds) {
    constexpr double kStep_s = 1.0 / 60.0, kJitter_s = 0.008, kPrinted_s = 1e-4;  // times print to 0.1 ms
    std::array<CommandRun, 2> runs;
    std::array<std::string, 2> telemetry;
    for (int i = 0; i < 2; ++i) {
        const fs::path csv = scratch("jitter" + std::to_string(i) + ".csv");
        runs[i] = kst("fly --to \"Cape Canaveral:5\" --json --step-jitter 0.008 --telemetry " + csv.string());
        telemetry[i] = readFile(csv);
    }
    EXPECT_EQ(runs[0].status, runs[1].status);
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(telemetry[0], telemetry[1]);
    std::istringstream rows(telemetry[0]);
    std::string row;
    std::getline(rows, row);  // header
    std::vector<double> times;
    while (std::getline(rows, row)) times.push_back(std::stod(row));
    ASSERT_GT(times.size(), 1000u);
    double shortest = 1.0, longest = 0.0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        shortest = std::min(shortest, times[i] - times[i - 1]);
        longest = std::max(longest, times[i] - times[i - 1]);
    }
    EXPECT_GE(shortest, kStep_s - kJitter_s - kPrinted_s);
    EXPECT_LE(longest, kStep_s + kJitter_s + kPrinted_s);
    EXPECT_GT(longest - shortest, 1.9 * kJitter_s);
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
        {"--host 2020", "--host"},
        // An empty name is a name missing, not an option left out.
        {"--record ''", "--record: an output file needs a name"},
        {"--effects ''", "--effects: an output file needs a name"},
        {"--mfd ''", "--mfd: an output file needs a name"},
        {"--report ''", "--report: an output file needs a name"},
        {"--trips ''", "--trips: a trips file needs a name"},
        {"--world ''", "--world: a world file needs a name"},
        {"--vessel ''", "--vessel: a vessel file needs a name"},
        {"--propellant ''", "--propellant: needs at least one TANK:FRACTION"},
        {"--to ''", "--to: a base needs a name"},
        {"--time-accel 0.01", "--time-accel"},
        {"--time-accel 1e6", "--time-accel"},
        {"--time-accel 10@orbit", "10@orbit"},
        {"--time-accel 10@-5s", "10@-5s"},
        {"--time-accel 10,", "10,"},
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

// The real host's own flights of the default trip (its physics, its limited-free increments,
// the ground at the mean radius): at 10x from the key to the end it lands 0.28 m from the pad
// on 6211 kg, at 10x in the cruise only 0.25 m on 6332 kg.
TEST_F(Fly, TimeAccelerationFliesTheDefaultTripAsTheHostDoes) {
    struct Case {
        const char* accel;
        double propellant_kg;
    };
    for (const Case c : {Case{"10", 6211.0}, Case{"10@cruise,1@descent", 6332.0}}) {
        const CommandRun run = kst(std::string("fly --flat --json --time-accel ") + c.accel);
        ASSERT_EQ(run.status, 0) << c.accel << "\n" << run.out;
        const json summary = json::parse(run.out);
        EXPECT_EQ(summary.at("outcome"), "landed on the pad") << c.accel;
        EXPECT_LT(summary.at("touchdown").at("distance_from_pad_m").get<double>(), 1.0) << c.accel;
        EXPECT_NEAR(summary.at("propellant_used_kg").get<double>(), c.propellant_kg, 0.05 * c.propellant_kg) << c.accel;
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

// A start scenario's tank levels, given on a trip line: the hop runs dry on 2 % of the main
// tank and lands on 20 %.
TEST_F(Fly, PropellantLoadOnATripLineIsTheVesselsLoadAtTheStart) {
    const fs::path trips = scratch("loads.txt");
    std::ofstream(trips) << "\"Cape Canaveral:0\" \"Cape Canaveral:5\" --propellant 0:0.02\n"
                            "\"Cape Canaveral:0\" \"Cape Canaveral:5\" --propellant 0:0.2,1:1\n";
    const CommandRun run = kst("fly --json --trips " + trips.string());
    EXPECT_EQ(run.status, 1) << run.out;
    const json summaries = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(summaries.is_array() && summaries.size() == 2) << run.out;
    EXPECT_NE(summaries[0].at("outcome"), "landed on the pad");
    EXPECT_EQ(summaries[1].at("outcome"), "landed on the pad");
}

// The engage checks as outcomes: a load the hover cannot lift is not engaged, and the
// summary says why; a load short of the trip is warned of before the engage and flies.
TEST_F(Fly, EngageChecksShowInTheSummary) {
    const std::string realistic = "--vessel " KST_SOURCE_DIR "/sim/vessels/realistic.json ";
    const struct {
        std::string args;
        int status;
        std::string line;
    } cases[] = {
        {"--propellant 0:1,1:1", 1, "Outcome: not engaged: too heavy: 24.5 t, hover lifts 23.7 t\n"},
        {realistic + "--propellant 0:0.55,1:1", 1, "Outcome: not engaged: too heavy: 18.7 t, hover lifts 14.9 t\n"},
        {realistic + "--from Edwards:0 --to Vandenberg:0", 1, " km for the 251 km trip\n"},
        {"--propellant 0:0.5", 0, "Outcome: landed on the pad\n"},
    };
    for (const auto& c : cases) {
        const CommandRun run = kst("fly " + c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.args << "\n" << run.out;
        const bool warned = run.out.find("\nWarning: warned before the engage of a range of ") != std::string::npos;
        EXPECT_EQ(warned, c.line.find("trip") != std::string::npos) << run.out;
    }
    const json summary = json::parse(kst("fly --json --propellant 0:1,1:1").out);
    EXPECT_EQ(summary.at("outcome"), "not engaged");
    EXPECT_NEAR(summary.at("engage").at("hover_lifts_kg").get<double>(), 23700.0, 50.0);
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

// One base on a plateau with two pads 300 m apart.
std::string plateauWorld(double elevation_m) {
    return R"({"bases": [{"name": "Plateau", "lng": -80.675, "lat": 28.52, "elevation": )" +
           std::to_string(elevation_m) +
           R"(, "pads": [{"lng": -80.67453, "lat": 28.52276}, {"lng": -80.67547, "lat": 28.51999}]}]})";
}

TEST_F(Fly, FlatFliesAsAWorldOfZeroElevations) {
    const fs::path high = scratch("high.json"), low = scratch("low.json"), trips = scratch("plateau.txt");
    std::ofstream(high) << plateauWorld(800.0);
    std::ofstream(low) << plateauWorld(0.0);
    std::ofstream(trips) << "Plateau:0 Plateau:1\nPlateau:1 Plateau:0 --host 2024\n";
    const std::string table = " --no-wall-clock --trips " + trips.string();
    const CommandRun flat = kst("fly --flat --world " + high.string() + table);
    const CommandRun zero = kst("fly --world " + low.string() + table);
    EXPECT_EQ(flat.status, 0) << flat.out;
    EXPECT_EQ(flat.out, zero.out);
    const CommandRun plateau = kst("fly --world " + high.string() + table);
    EXPECT_NE(plateau.out, flat.out);
}

// A pad stands on the ground the vessel lands on: a world whose higher base would stand in the
// lower one's flat ground is refused before the trip, on the command line and in a trips file;
// the same world at elevation 0 flies.
TEST_F(Fly, WorldWithABaseInALowerOnesFlatGroundIsRefused) {
    const fs::path world = scratch("peak.json"), trips = scratch("peak.txt");
    std::ofstream(world) << R"({"bases": [
        {"name": "Peak", "lng": 10, "lat": 20, "elevation": 9000, "pads": [{"lng": 10, "lat": 20}]},
        {"name": "Foot", "lng": 10.047, "lat": 20, "elevation": 0, "pads": [{"lng": 10.047, "lat": 20}]}]})";
    std::ofstream(trips) << "Peak Peak --world peak.json\n";
    const std::string refusal = "world file '" + world.string() +
                                "': bases 'Peak' (9000 m) and 'Foot' (0 m) are 4.9 km apart; bases 9000 m apart in "
                                "elevation need 320.0 km";
    for (const std::string& args : {"fly --from Peak --to Peak --world " + world.string(), "fly --trips " + trips.string()}) {
        const CommandRun run = kst(args);
        EXPECT_EQ(run.status, 2) << args << "\n" << run.out;
        EXPECT_NE(run.out.find(refusal), std::string::npos) << args << "\n" << run.out;
    }
    EXPECT_EQ(kst("fly --flat --from Peak --to Peak --world " + world.string()).status, 0);
}

// A hop on the plateau: the telemetry gives the height above its ground, and the report's
// charts the ground under the track.
TEST_F(Fly, TelemetryAndReportGoByTheGroundUnderTheVessel) {
    const fs::path world = scratch("high.json"), csv = scratch("plateau.csv"), page = scratch("plateau.html");
    std::ofstream(world) << plateauWorld(800.0);
    const CommandRun run = kst("fly --world " + world.string() + " --from Plateau:0 --to Plateau:1 --telemetry " +
                               csv.string() + " --report " + page.string());
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream rows(readFile(csv));
    std::string header, first;
    std::getline(rows, header);
    std::getline(rows, first);
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
        return out;
    };
    const std::vector<std::string> names = cells(header), values = cells(first);
    ASSERT_EQ(names.size(), values.size());
    ASSERT_EQ(names[4], "alt_m");
    ASSERT_EQ(names.back(), "height_m");
    EXPECT_NEAR(std::stod(values[4]), 802.57, 0.01);  // above the mean radius
    EXPECT_NEAR(std::stod(values.back()), 2.57, 0.01);
    const std::string html = readFile(page);
    const std::size_t ground = html.find("\"ground\":[");
    ASSERT_NE(ground, std::string::npos);
    EXPECT_EQ(html.substr(ground + 10, 6), "800.0,");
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


struct Refusal {
    const char* args;
    const char* named;  // what the message must name
};

void expectRefused(const Refusal& c) {
    const CommandRun run = kst(std::string("fly ") + c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << c.args << "\n" << run.out;
}

// Numbers that would send the simulator out of its tables, or fly a trip without end.
TEST_F(Fly, NonFiniteAndOutOfBoundsNumbersAreRefused) {
    const Refusal cases[] = {
        {"--heading nan", "--heading"},
        {"--heading inf", "--heading"},
        {"--heading 1e300", "--heading"},
        {"--airborne 28,-80,nan,90,200", "--airborne"},
        {"--airborne 28,-80,-6400000,90,200", "altitude"},
        {"--airborne 28,-80,-1,90,200", "altitude"},
        {"--airborne 28,-80,1000,90,1e300", "speed"},
        {"--airborne 95,-80,1000,90,200", "latitude"},
        {"--airborne 28,200,1000,90,200", "longitude"},
        {"--airborne 28,-80,1000,90", "LAT,LNG,ALT,HEADING,SPEED"},
        {"--airborne 28,-80,1000,90,200,", "LAT,LNG,ALT,HEADING,SPEED"},
        {"--step 1e-320", "--step"},
        {"--step 1e-6", "--step"},
        {"--step nan", "--step"},
        {"--step 1", "--step"},
        {"--step-jitter -0.001", "--step-jitter"},
        {"--step-jitter nan", "--step-jitter"},
        {"--step-jitter 0.0166667", "--step-jitter"},
        {"--step 0.01 --step-jitter 0.01", "--step-jitter"},
        {"--step 0.09 --step-jitter 0.02", "--step-jitter"},
        {"--time-limit inf", "--time-limit"},
        {"--time-limit 0", "--time-limit"},
        {"--time-limit -5", "--time-limit"},
        {"--time-limit 1e9", "--time-limit"},
        {"--airborne 28,-80,1000,90,200 --mode 12", "--mode"},
        {"--telemetry t.csv --telemetry-interval -1", "--telemetry-interval"},
        {"--telemetry t.csv --telemetry-interval nan", "--telemetry-interval"},
        {"--telemetry t.csv --telemetry-interval 1e-9", "--telemetry-interval"},
        {"--to Kourou:99999999999", "Kourou:99999999999"},
        {"--to 99999999999", "99999999999"},
        {"--propellant 0:1.5", "--propellant"},
        {"--propellant 0:nan", "--propellant"},
        {"--propellant 0:-0.1", "--propellant"},
        {"--propellant 2:0.5", "--propellant"},
        {"--propellant 0:0.5,0:0.4", "--propellant"},
        {"--propellant 0:0.5,", "--propellant"},
        {"--propellant 0.5", "--propellant"},
        // One number syntax everywhere, and a bound's message shows the number as typed.
        {"--time-limit 86400.0000000001", "at most 86400 s, got 86400.0000000001"},
        {"--time-limit 0x10", "'0x10' is not a number"},
        {"--step +0.01", "'+0.01' is not a number"},
        {"--jobs +4 --trips t.txt", "'+4' is not a whole number"},
        {"--jobs 2.5 --trips t.txt", "'2.5' is not a whole number"},
        {"--to Habana:0x1", "Habana:0x1"},
        {"--airborne 28,-80,0x10,90,200", "--airborne"},
        {"--propellant 0:+0.5", "--propellant"},
        {"--step-jitter 1e309", "--step-jitter: '1e309' is out of range"},
        {"--heading -1e309", "--heading: '-1e309' is out of range"},
    };
    for (const Refusal& c : cases) expectRefused(c);
}

// A number in exponent form is a number like any other, for a count too.
TEST_F(Fly, NumbersInExponentFormAreTaken) {
    const CommandRun run = kst("fly --time-limit 5e-1 --to Habana:0e0");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("Why: time limit of 0.5 s reached before lift-off\n"), std::string::npos) << run.out;
    const fs::path trips = scratch("exponent.txt");
    std::ofstream(trips) << "Kourou:0 Kourou:3e0 --time-limit 1e0\n";
    EXPECT_EQ(kst("fly --jobs 1e0 --trips " + trips.string()).status, 1);
}

TEST_F(Fly, HelpStatesTheBounds) {
    const CommandRun run = kst("fly --help");
    EXPECT_EQ(run.status, 0);
    for (const char* bound : {"0.001 to 0.1", "at most 86400", "4096 bytes", "at least the frame step",
                              "to below --step", "64 MiB", "at most 1000 trips", "written as in JSON"}) {
        EXPECT_NE(run.out.find(bound), std::string::npos) << bound << "\n" << run.out;
    }
}

// Options that would silently do nothing where they are given.
TEST_F(Fly, OptionsThatDoNothingInTheirContextAreRefused) {
    const fs::path trips = scratch("one-trip.txt");
    std::ofstream(trips) << "Kourou:0 Kourou:3\n";
    const std::string withTrips = " --trips " + trips.string();
    const Refusal cases[] = {
        {"--mode 3", "--mode"},
        {"--airborne 28,-80,1000,90,200 --from Kourou", "--from"},
        {"--airborne 28,-80,1000,90,200 --heading 10", "--heading"},
        {"--telemetry-interval 1", "--telemetry-interval"},
        {"--json=3", "json"},
    };
    for (const Refusal& c : cases) expectRefused(c);
    for (const char* option : {"--telemetry t.csv", "--mfd m.txt", "--from Kourou", "--to Kourou",
                               "--airborne 28,-80,1000,90,200"}) {
        const std::string args = option + withTrips;
        expectRefused({args.c_str(), "does nothing with --trips"});
    }
}

// A host scenario: the stock vessel by POS on Cape Canaveral's first pad, a fifth of its main
// tank, with lines the simulated host does not model; KST selects pad 6.
const char* const kHopScenario =
    "BEGIN_SHIPS\nKST-1:DeltaGlider\n  STATUS Landed Earth\n  POS -80.6759000 28.5227600\n  HEADING 0.00\n"
    "  AROT 0 0 0\n  PRPLEVEL 0:0.200000 1:1.000000\n  GEAR 1.0000 0.0000\n  RCOVER 1.0000 0.0000\nEND\n"
    "END_SHIPS\nBEGIN_KST\n  VERSION 1\n  baseName Cape Canaveral\n  pad 6\nEND\n";

// A scenario on a trips line, found beside the trips file, read and its unmodelled lines
// named once however many lines fly it; the summary gives the MFD's pad number beside kst
// fly's own.
TEST_F(Fly, ScenarioIsFlownFromTheCommandLineAndFromTripsLines) {
    const fs::path dir = emptyDir("scenarios");
    std::ofstream(dir / "hop.scn") << kHopScenario;
    std::ofstream(dir / "trips.txt") << "--scenario hop.scn\n--scenario hop.scn --refuel-on-pad off\n";
    const CommandRun table = kst("fly --no-wall-clock --trips " + (dir / "trips.txt").string());
    EXPECT_EQ(table.status, 0) << table.out;
    EXPECT_NE(table.out.find("2 of 2 landed on the pad"), std::string::npos) << table.out;
    const std::string note = "hop.scn:6: AROT is not modelled by the simulated host; ignored";
    const std::size_t first = table.out.find(note);
    EXPECT_NE(first, std::string::npos) << table.out;
    EXPECT_EQ(table.out.find(note, first + 1), std::string::npos) << table.out;
    const CommandRun one = kst("fly --scenario " + (dir / "hop.scn").string());
    EXPECT_EQ(one.status, 0) << one.out;
    EXPECT_NE(one.out.find("Trip: Cape Canaveral pad 0 (the MFD's 1) -> Cape Canaveral pad 5 (the MFD's 6)"),
              std::string::npos)
        << one.out;
}

TEST_F(Fly, ScenarioOptionsThatDoNothingAreRefused) {
    const fs::path scenario = scratch("hop.scn");
    std::ofstream(scenario) << kHopScenario;
    const std::string with = " --scenario " + scenario.string();
    for (const std::string& args : {"--from Kourou" + with, "--heading 10" + with, "--propellant 0:1" + with,
                                    "--airborne 28,-80,1000,90,200" + with}) {
        expectRefused({args.c_str(), args.substr(0, args.find(' ')).c_str()});
    }
    expectRefused({"--refuel-on-pad off", "--refuel-on-pad does nothing without --scenario"});
    expectRefused({"--flight-model easy --vessel x.json", "--flight-model does nothing with --vessel"});
    expectRefused({"--flight-model simple", "--flight-model"});
    const fs::path trips = scratch("bad.txt");
    std::ofstream(trips) << "Kourou:0 --scenario " << scenario.string() << "\nKourou:0\n";
    const std::string tripsArgs = "--trips " + trips.string();
    expectRefused({tripsArgs.c_str(), ":1: a trip of --scenario takes no FROM or TO"});
}

// Trip files: each message names the file and the line.
TEST_F(Fly, TripFileErrorsNameFileAndLine) {
    struct Case {
        std::string text;
        const char* named;
    };
    const Case cases[] = {
        {"# fine\nKourou:0 Kourou:3\nKourou:0 Nowhere\n", ":3: unknown base 'Nowhere'"},
        {"Kourou:0 Kourou:3 one two three\n", ":1: unexpected arguments: one two three"},
        {"Kourou:0 Kourou:3 --mode 2\n", ":1: --mode does nothing without --airborne"},
        {"Kourou:0 Kourou:3 --step 1e-320\n", ":1: --step"},
        {"\"Kourou:0 Kourou:3\n", ":1: unclosed quote"},
        {"Kourou:0 " + std::string(5000, 'x') + "\n", ":1: line longer than 4096 bytes"},
        {std::string("Kourou:0 Kourou:3\nKourou:0\0 Kourou:3\n", 37), ":2: a NUL byte"},
        {"# nothing\n", "lists no trips"},
    };
    for (const Case& c : cases) {
        const fs::path path = scratch("bad-trips.txt");
        std::ofstream(path, std::ios::binary) << c.text;
        const std::string args = "--trips " + path.string();
        expectRefused({args.c_str(), c.named});
    }
    expectRefused({"--trips /dev/zero", "/dev/zero:1: a NUL byte"});
    const std::string dir = "--trips " + scratch("").string();
    expectRefused({dir.c_str(), "Is a directory"});
}

TEST_F(Fly, MessagesNameTheirCause) {
    const fs::path vessel = scratch("typed.json");
    std::ofstream(vessel) << R"({"wing": {"chord": "long"}})";
    const std::string vesselArgs = "--vessel " + vessel.string();
    const Refusal cases[] = {
        {"one two three", "unexpected arguments: one two three"},
        {vesselArgs.c_str(), "wing.chord: must be a number"},
        {"--telemetry /nonexistent/dir/t.csv", "cannot write '/nonexistent/dir/t.csv': No such file or directory"},
    };
    for (const Refusal& c : cases) expectRefused(c);
}

// Output faults: nothing broken is reported as success, and no final file is left.
TEST_F(Fly, OutputFaultsGiveStatusTwoAndNoFinalFile) {
    const fs::path csv = scratch("out.csv");
    const fs::path mfd = scratch("out.txt");
    const fs::path input = scratch("input.json");
    std::ofstream(input) << "{}";
    // Inputs named as some output's temporary file: a vessel and a world the trip flies with.
    const fs::path vesselPart = scratch("vessel.part"), worldPart = scratch("world.part");
    std::ofstream(vesselPart) << "{}";
    std::string world = R"({"bases": [{"name": "Cape Canaveral", "lng": -80.675, "lat": 28.52, "pads": [)";
    for (int pad = 0; pad < 6; ++pad) {
        world += (pad == 0 ? "" : ", ") + std::string(R"({"lng": -80.675, "lat": )") + std::to_string(28.52 + 0.001 * pad) + "}";
    }
    world += "]}]}";
    std::ofstream(worldPart) << world;
    const std::string part = csv.string() + ".part";
    const fs::path loop = scratch("loop-a"), loopBack = scratch("loop-b");
    fs::remove(loop);
    fs::remove(loopBack);
    fs::create_symlink(loopBack, loop);
    fs::create_symlink(loop, loopBack);
    // Standard output larger than any buffer before it reaches the full disk.
    const fs::path manyTrips = scratch("many-trips.txt");
    {
        std::ofstream trips(manyTrips);
        for (int i = 0; i < 120; ++i) trips << "Kourou:0 Kourou:3 --time-limit 1\n";
    }
    fs::remove(csv);
    const std::string hop = "fly --to \"Cape Canaveral:5\" ";
    struct Case {
        std::string args;
        std::string named;
    };
    // Standard error to the pipe, standard output to the full disk.
    const std::string toFull = " 2>&1 >/dev/full";
    const Case cases[] = {
        {"sh -c '" + kstBinary() + " " + hop + toFull + "'", "cannot write standard output: No space left on device"},
        {"sh -c '" + kstBinary() + " " + hop + "--json" + toFull + "'", "cannot write standard output"},
        {"sh -c '" + kstBinary() + " fly --trips " + manyTrips.string() + " --json" + toFull + "'",
         "cannot write standard output: No space left on device"},
        {"sh -c '" + kstBinary() + " fly --trips " + manyTrips.string() + toFull + "'",
         "cannot write standard output: No space left on device"},
        {hop + "--telemetry /dev/full", "cannot write '/dev/full': No space left on device"},
        {hop + "--telemetry " + scratch("").string(), "Is a directory"},
        {hop + "--telemetry " + csv.string() + " --mfd " + csv.string(), "same file"},
        {hop + "--telemetry " + csv.string() + " --mfd " + (csv.parent_path() / "." / "out.csv").string(), "same file"},
        {hop + "--vessel " + input.string() + " --telemetry " + input.string(), "input file"},
        {hop + "--world " + input.string() + " --mfd " + input.string(), "input file"},
        // One output's temporary file is another output, or an input.
        {hop + "--effects " + csv.string() + " --record " + part, "is the temporary file ('" + part + "') of output"},
        {hop + "--mfd " + csv.string() + " --telemetry " + part, "is the temporary file"},
        {hop + "--report " + csv.string() + " --record " + part, "is the temporary file"},
        {hop + "--world " + worldPart.string() + " --record " + scratch("world").string(),
         "is the input file '" + worldPart.string() + "'"},
        {hop + "--vessel " + vesselPart.string() + " --telemetry " + scratch("vessel").string(), "is the input file"},
        // A link that loops is an error, not a name to write a new file under.
        {hop + "--telemetry " + loop.string(), "cannot write '" + loop.string() + "': Too many levels of symbolic links"},
        // A disk that fills: the file-size limit makes every write past 100 kB fail.
        {"sh -c 'trap \"\" XFSZ; ulimit -f 100; exec " + kstBinary() + " " + hop + "--telemetry " + csv.string() +
             " 2>&1'",
         "File too large"},
    };
    for (const Case& c : cases) {
        const CommandRun run = c.args.rfind("sh ", 0) == 0 ? shell(c.args) : kst(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_FALSE(fs::exists(csv)) << c.args;
        EXPECT_FALSE(fs::exists(csv.string() + ".part")) << c.args;
        EXPECT_FALSE(fs::exists(mfd.string() + ".part")) << c.args;
        EXPECT_FALSE(fs::exists(scratch("world"))) << c.args;
        EXPECT_FALSE(fs::exists(scratch("vessel"))) << c.args;
    }
    EXPECT_EQ(readFile(input), "{}");
    EXPECT_EQ(readFile(vesselPart), "{}");
    EXPECT_EQ(readFile(worldPart), world);
    EXPECT_TRUE(fs::is_symlink(loop) && fs::is_symlink(loopBack));
}

TEST_F(Fly, SpecialFilesAndSymlinksAreWrittenThroughNotReplaced) {
    const fs::path target = scratch("target.csv");
    const fs::path link = scratch("link.csv");
    fs::remove(target);
    fs::remove(link);
    fs::create_symlink(target, link);
    // A FIFO of our own stands for the special files: a fault here must not replace a device
    // of the machine's.
    const fs::path fifo = scratch("pages.fifo");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string pages;
    std::thread reader([&] {
        std::ifstream in(fifo);
        pages.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const CommandRun run = kst("fly --to \"Cape Canaveral:5\" --telemetry " + link.string() + " --mfd " + fifo.string());
    // Lets the reader go should the command never have opened the FIFO.
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    reader.join();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target).rfind("time_s,", 0), 0u);
    ASSERT_TRUE(fs::is_fifo(fifo)) << "a special file was renamed over";
    EXPECT_FALSE(fs::exists(fifo.string() + ".part"));
    EXPECT_EQ(pages.rfind("== t ", 0), 0u);
    // Standard output by a name of its own: into a pipe it is written in place, before the
    // summary; a regular file it goes to is refused, as a rename would lose the summary.
    const fs::path printed = scratch("printed.txt");
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
        const CommandRun piped = kst(std::string("fly --to \"Cape Canaveral:5\" --record ") + name);
        EXPECT_EQ(piped.status, 0) << name << "\n" << piped.out.substr(0, 2000);
        EXPECT_EQ(piped.out.rfind("# kst fly: Cape Canaveral pad 0 -> Cape Canaveral pad 5\n", 0), 0u) << name;
        EXPECT_NE(piped.out.find("\nOutcome: landed on the pad\n"), std::string::npos) << name;
        const CommandRun toFile = shell(kstBinary() + " fly --to \"Cape Canaveral:5\" --record " + name + " > " +
                                        printed.string() + " 2>&1");
        EXPECT_EQ(toFile.status, 2) << name;
        EXPECT_EQ(readFile(printed), std::string("kst fly: cannot write '") + name +
                                         "': it is the file standard output goes to\n");
        EXPECT_FALSE(fs::exists(printed.string() + ".part"));
    }
    // Two outputs on one character device do not interleave anything anyone reads.
    EXPECT_EQ(kst("fly --to \"Cape Canaveral:5\" --telemetry /dev/null --mfd /dev/null").status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Fly, TerminatedRunRemovesItsPartFiles) {
    const fs::path csv = scratch("killed.csv");
    const fs::path mfd = scratch("killed.txt");
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(kstBinary().c_str(), "kst", "fly", "--step", "0.001", "--time-limit", "80000", "--telemetry",
                  csv.c_str(), "--mfd", mfd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000 && !fs::exists(csv.string() + ".part"); ++i) usleep(10000);
        usleep(100000);
        kill(pid, signal);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << "it dies of the signal " << signal;
        EXPECT_FALSE(fs::exists(csv.string() + ".part")) << signal;
        EXPECT_FALSE(fs::exists(mfd.string() + ".part")) << signal;
        EXPECT_FALSE(fs::exists(csv)) << signal;
    }
}

// Out of memory wherever an allocation fails (in the flight, in a destructor on the way out):
// said in words, status 2, and no output left, finished or not. The limits step through where
// the trip's memory runs out.
TEST_F(Fly, OutOfMemoryIsSaidInWordsAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than any limit here leaves";
#endif
    const fs::path dir = emptyDir("out-of-memory");
    const std::string outputs = " --record " + (dir / "r").string() + " --effects " + (dir / "e").string() +
                                " --report " + (dir / "h").string();
    int saidOutOfMemory = 0;
    for (int limit_kB = 16000; limit_kB <= 64000; limit_kB += 4000) {
        const CommandRun run = shell("sh -c 'ulimit -v " + std::to_string(limit_kB) + "; exec " + kstBinary() +
                                     " fly --to \"Cape Canaveral:5\"" + outputs + " 2>&1 >/dev/null'");
        SCOPED_TRACE(std::to_string(limit_kB) + " kB: " + run.out);
        EXPECT_TRUE(run.status == 0 || run.status == 2);
        EXPECT_EQ(run.out.find("bad_alloc"), std::string::npos);
        if (run.status == 2) {
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
            saidOutOfMemory += run.out.find("kst fly: out of memory\n") != std::string::npos ? 1 : 0;
        }
        for (const std::string& name : filesIn(dir)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    EXPECT_GT(saidOutOfMemory, 0);
}

using ReplayCommand = Fly;

TEST_F(ReplayCommand, RefusesWhatIsNotAScriptAndReportsLostOutput) {
    const std::string example = std::string(KST_SOURCE_DIR) + "/examples/liftoff.jsonl";
    struct Case {
        std::string args;
        const char* named;
    };
    const Case replays[] = {
        {"replay " + scratch("").string(), "Is a directory"},
        {"replay /dev/zero", "a NUL byte"},
        {"replay /nonexistent.jsonl", "No such file or directory"},
        {"replay " + example + " 2>&1 >/dev/full", "No space left on device"},
        {"replay " + example + " extra", "unexpected arguments: extra"},
        // Standard input that cannot be read is no empty script.
        {"replay < /", "kst replay: cannot read standard input: Is a directory"},
        {"replay <&-", "kst replay: cannot read standard input: Bad file descriptor"},
        {"replay ''", "a script file needs a name"},
    };
    for (const Case& c : replays) {
        const bool toFull = c.args.find("/dev/full") != std::string::npos;
        const CommandRun run = toFull ? shell(kstBinary() + " " + c.args) : kst(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out.substr(0, 2000);
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.args << "\n" << run.out.substr(0, 2000);
    }
}

}  // namespace
}  // namespace kst::testing

namespace kst::testing {
namespace {

TEST_F(Fly, ReportIsWrittenWholeOnePageATripAndAnIndexForAList) {
    const fs::path dir = emptyDir("report");
    const CommandRun one = kst("fly --to \"Cape Canaveral:5\" --report " + (dir / "hop.html").string());
    EXPECT_EQ(one.status, 0) << one.out;
    const std::string page = readFile(dir / "hop.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("Chart.js v3"), std::string::npos);  // the charting library travels inside

    const fs::path trips = scratch("report-trips.txt");
    std::ofstream(trips) << "\"Cape Canaveral:0\" \"Cape Canaveral:5\"\nKourou:0 Kourou:3\n";
    const CommandRun list = kst("fly --trips " + trips.string() + " --report " + dir.string());
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"hop.html", "index.html", "trip-01.html", "trip-02.html"}));
    const std::string index = readFile(dir / "index.html");
    EXPECT_NE(index.find("\"page\":\"trip-02.html\""), std::string::npos);
}

TEST_F(Fly, BadReportPathIsRefusedWithStatusTwoAndNothingHalfWritten) {
    const fs::path dir = emptyDir("report-refused");
    const fs::path file = dir / "trip.html";
    const fs::path trips = dir / "trips.txt";
    std::ofstream(trips) << "\"Cape Canaveral:0\" \"Cape Canaveral:5\"\n\"Cape Canaveral:0\" \"Cape Canaveral:99\"\n";
    std::ofstream(dir / "plain.txt") << "not a directory\n";
    fs::create_directories(dir / "a-directory");
    struct Case {
        std::string args;
        const char* named;  // what the message must name
    };
    const Case cases[] = {
        {"--report /nonexistent/trip.html", "/nonexistent/trip.html"},
        {"--report " + (dir / "a-directory").string(), "a-directory"},
        {"--report " + file.string() + " --mfd " + file.string(), "trip.html"},
        {"--to Nowhere --report " + file.string(), "Nowhere"},
        {"--trips " + trips.string() + " --report " + (dir / "plain.txt").string(), "plain.txt"},
        {"--trips " + trips.string() + " --report " + (dir / "missing").string(), "missing"},
        // The second trip's pad does not exist: the first trip's page is not kept either.
        {"--trips " + trips.string() + " --report " + (dir / "a-directory").string(), "pad 99"},
    };
    for (const Case& c : cases) {
        const CommandRun run = kst("fly " + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"a-directory", "plain.txt", "trips.txt"})) << c.args;
        EXPECT_TRUE(fs::is_empty(dir / "a-directory")) << c.args;
    }
}

}  // namespace
}  // namespace kst::testing
