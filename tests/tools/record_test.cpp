// `kst fly --record` and `--effects` as a user runs them: `kst replay` of a recorded trip
// prints, line for line, the effect log the trip wrote; bad outputs are refused with status 2
// and nothing written; a record cut short never takes its final name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kst_command.h"

namespace kst::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs a shell command line with its standard error in `errFile`.
CommandRun run(const std::string& command, const fs::path& errFile) {
    // Standard error goes to its own file so that the captured standard output can be parsed as
    // JSON or checked for being empty.
    CommandRun result = shell(command + " 2>" + errFile.string());
    result.err = readFile(errFile);
    return result;
}

class Record : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        ASSERT_TRUE(fs::exists(kstBinary())) << kstBinary();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name holds a slash, as in
        // ReplayOfTheRecordPrintsTheEffectLog/DefaultTrip, which would otherwise make a nested
        // directory.
        for (char& c : name) c = c == '/' ? '_' : c;
        // The process id and the test name together keep tests that run in parallel out of each
        // other's files.
        dir_ = fs::path(::testing::TempDir()) / ("kst_record_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path at(const std::string& name) const { return dir_ / name; }
    CommandRun kst(const std::string& args) { return run(kstBinary() + " " + args, at("stderr.txt")); }

    fs::path dir_;
};

// --- record, then replay ------------------------------------------------------------------

struct RecordedTrip {
    const char* name;
    std::string args;
    std::set<int> modes;  // reached, at least; together the trips reach every mode
};

// GoogleTest finds this by argument lookup and prints a trip by its name in failure messages,
// instead of dumping the bytes of the struct.
void PrintTo(const RecordedTrip& trip, std::ostream* out) { *out << trip.name; }

class RecordedTrips : public Record, public ::testing::WithParamInterface<RecordedTrip> {};

// The first line where two logs part, or an empty string when they are the same.
std::string firstDifference(const fs::path& expected, const fs::path& actual) {
    std::ifstream a(expected), b(actual);
    std::string lineA, lineB;
    for (long line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) return "";
        if (moreA != moreB || lineA != lineB) {
            return "line " + std::to_string(line) + ":\n  effects: " + (moreA ? lineA : "(end)") +
                   "\n  replay:  " + (moreB ? lineB : "(end)");
        }
    }
}

TEST_P(RecordedTrips, ReplayOfTheRecordPrintsTheEffectLog) {
    const RecordedTrip& trip = GetParam();
    // Written for every trip, though only the one whose arguments hold LOW_FUEL reads it. The path
    // depends on the test's directory, which is not known when the parameters are built, so the
    // word stands in the arguments until here.
    std::ofstream(at("low-fuel.json"))
        << R"({"tanks": [{"capacity": 12900, "initial": 100}, {"capacity": 600, "initial": 60}]})";
    std::string args = trip.args;
    if (const std::size_t v = args.find("LOW_FUEL"); v != std::string::npos) {
        // 8 is the length of LOW_FUEL; a longer or shorter marker needs this number changed with
        // it.
        args.replace(v, 8, at("low-fuel.json").string());
    }
    const CommandRun fly = kst("fly " + args + " --json --record " + at("trip.jsonl").string() + " --effects " +
                               at("trip.effects").string());
    // Either status leaves a summary and a full record to compare. Status 2, which refused outputs
    // give, would leave nothing to replay.
    ASSERT_TRUE(fly.status == 0 || fly.status == 1) << fly.err;
    EXPECT_EQ(fly.err.find("warning"), std::string::npos) << "every answer recorded:\n" << fly.err;
    const json summary = json::parse(fly.out);
    std::set<int> modes;
    // Modes are gathered into a set because a trip may enter one more than once. The check below
    // asks only that the listed modes are among them, so extra modes do not fail the test.
    for (const json& m : summary.at("modes")) modes.insert(m.at("mode").get<int>());
    for (int mode : trip.modes) EXPECT_EQ(modes.count(mode), 1u) << "mode " << mode << " not reached";

    // The replay's log goes to a file, so that it can be compared line by line with the effect log
    // without holding either whole in memory.
    const CommandRun replay =
        run(kstBinary() + " replay " + at("trip.jsonl").string() + " > " + at("replay.log").string(), at("replay.err"));
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(firstDifference(at("trip.effects"), at("replay.log")), "");
    // Two empty logs would also show no difference, so the effect log must have some substance.
    EXPECT_GT(fs::file_size(at("trip.effects")), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Trips, RecordedTrips,
    ::testing::Values(
        RecordedTrip{"DefaultTrip", "", {1, 2, 3, 4, 6, 7, 8, 9, 99, 0}},
        RecordedTrip{"PadHop", "--from \"Cape Canaveral:0\" --to \"Cape Canaveral:5\"", {1, 2, 6, 7, 9, 99, 0}},
        RecordedTrip{"CanaveralToKourou", "--from \"Cape Canaveral:0\" --to Kourou:0 --time-limit 3000",
                     {1, 2, 3, 4, 6, 7, 8, 9, 99, 0}},
        RecordedTrip{"EmergencyLanding",
                     "--vessel LOW_FUEL --airborne 28.5,-80.6,1500,180,150 --to Kourou:0 --mode 3", {3, 5}}),
    [](const ::testing::TestParamInfo<RecordedTrip>& info) { return std::string(info.param.name); });

// --- bad outputs ------------------------------------------------------------------------

TEST_F(Record, BadOutputsAreRefusedWithStatusTwoAndNothingWritten) {
    const std::string out = at("out.jsonl").string();
    fs::create_directories(at("a-directory"));
    std::ofstream(at("trips.txt")) << "\"Cape Canaveral:0\" \"Cape Canaveral:5\"\n";
    struct Case {
        std::string args;
        std::string named;  // what the message must name
    };
    // A trip that would fly if its outputs were good, so the refusal can come only from the
    // options added to it.
    const std::string hop = "--to \"Cape Canaveral:5\" ";
    // The cases cover a missing parent directory, a directory given as a file, one file for two
    // outputs, and a record asked of a table of trips. In the fourth, `x` does not exist, so the
    // two spellings can be matched only by resolving the `..` in the text of the path.
    const Case cases[] = {
        {hop + "--record " + at("missing/out.jsonl").string(), at("missing/out.jsonl").string()},
        {hop + "--effects " + at("a-directory").string(), "Is a directory"},
        {hop + "--record " + out + " --effects " + out, "same file"},
        {hop + "--record " + out + " --effects " + at("x/../out.jsonl").string(), "same file"},
        {hop + "--effects " + out + " --telemetry " + out, "same file"},
        {"--record " + out + " --trips " + at("trips.txt").string(), "--record does nothing with --trips"},
    };
    for (const Case& c : cases) {
        const CommandRun fly = kst("fly " + c.args);
        EXPECT_EQ(fly.status, 2) << c.args << "\n" << fly.err;
        EXPECT_NE(fly.err.find(c.named), std::string::npos) << c.args << "\n" << fly.err;
        EXPECT_TRUE(fly.out.empty()) << c.args << "\n" << fly.out;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
        // stderr.txt is the test's own, made by the redirection in kst(). Anything else beyond the
        // two inputs, a .part included, was left by the refused run.
        EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
                  (std::set<std::string>{"a-directory", "trips.txt", "stderr.txt"}))
            << c.args;
    }
}

// A file-size limit makes the writes fail: with its signal ignored the run sees the failure
// and says so; with the signal's default action the run is killed.
TEST_F(Record, ARecordCutShortNeverTakesItsFinalName) {
    struct Case {
        const char* trap;
        int status;
    };
    // An ignored signal stays ignored across exec, so the write returns an error that the program
    // can report. With the default action the kernel kills it and the shell gives 128 plus the
    // signal number.
    const Case cases[] = {{"trap '' XFSZ; ", 2}, {"", 128 + SIGXFSZ}};  // as the shell reports a signal
    for (const Case& c : cases) {
        const fs::path record = at("cut.jsonl");
        // The limit is set inside an inner shell so that it binds this run alone and not the test.
        // exec puts kst in that shell's place, so the status is its own. The single quotes around
        // the destination sit inside the double quotes of the sh -c argument.
        const CommandRun fly = run(std::string("sh -c \"") + c.trap + "ulimit -f 64; exec " + kstBinary() +
                                       " fly --to 'Cape Canaveral:5' --record " + record.string() + "\"",
                                   at("stderr.txt"));
        EXPECT_EQ(fly.status, c.status) << fly.err;
        EXPECT_FALSE(fs::exists(record)) << c.trap;
        // Only a run that outlives the failed write can clean up after itself; a killed one may
        // leave its .part behind.
        if (c.status == 2) {
            EXPECT_NE(fly.err.find(record.string()), std::string::npos) << fly.err;
            EXPECT_FALSE(fs::exists(record.string() + ".part")) << "removed after the failure";
        }
        // Clears what a killed run left, so each case starts without a .part.
        fs::remove(record.string() + ".part");
    }
}

// kst replay reads lines of at most 1 MiB, and a record holds every base and pad on one line
// and the two bases of the trip in its title: a world that would not fit is refused before
// the trip flies, and nothing is written.
TEST_F(Record, AWorldWhoseRecordWouldNotReplayIsRefusedUpFront) {
    std::string wide = R"({"bases": [)";
    for (int b = 0; b < 1000; ++b) {
        // The longitudes run from -179 to -179 + 0.35 * 999 = 170.65, so each base has its own
        // place and none passes 180.
        const std::string lng = std::to_string(-179.0 + 0.35 * b);
        wide += std::string(b > 0 ? "," : "") + R"({"name": "B)" + std::to_string(b) + R"(", "lng": )" + lng +
                R"(, "lat": 1.5, "pads": [)";
        // 1000 bases of 30 pads make 30,000 pads. At 35 bytes or more for each, they alone pass
        // the 1,048,576 bytes a replay line may hold.
        for (int p = 0; p < 30; ++p) {
            wide += std::string(p > 0 ? "," : "") + R"({"lng": )" + lng + R"(, "lat": )" +
                    std::to_string(1.5 + 0.0001 * p) + "}";
        }
        wide += "]}";
    }
    wide += "]}";
    const std::string pad = R"("pads": [{"lng": 10, "lat": 1}])";
    const std::string named = R"({"bases": [{"name": "Start", "lng": 10, "lat": 1, )" + pad + R"(}, {"name": ")" +
                              std::string(1100000, 'N') + R"(", "lng": 10.1, "lat": 1, )" + pad + "}]}";
    struct Case {
        const char* name;
        std::string world;
        const char* line;
    };
    const Case cases[] = {
        {"a thousand bases of thirty pads", wide, "line 2 of the record (every base and pad of the world)"},
        {"a base name of a megabyte", named, "line 1 of the record (its title, which names the bases)"},
    };
    for (const Case& c : cases) {
        std::ofstream(at("world.json")) << c.world;
        const fs::path record = at("big.jsonl");
        // The trip runs from base 0 to base 1, which makes the long name part of the title in the
        // second case. The time limit of 1 keeps the run short should the refusal fail to come.
        const CommandRun fly = kst("fly --world " + at("world.json").string() + " --from 0 --to 1 --time-limit 1 --record " +
                                   record.string());
        // Messages are cut to 500 characters so that a failure does not flood the test log while
        // names of a megabyte are in play.
        EXPECT_EQ(fly.status, 2) << c.name << "\n" << fly.err.substr(0, 500);
        EXPECT_NE(fly.err.find(std::string("cannot record this trip: ") + c.line), std::string::npos)
            << c.name << "\n" << fly.err.substr(0, 500);
        EXPECT_NE(fly.err.find("kst replay reads lines of at most 1048576"), std::string::npos) << c.name;
        EXPECT_TRUE(fly.out.empty()) << c.name;
        EXPECT_FALSE(fs::exists(record)) << c.name;
        EXPECT_FALSE(fs::exists(record.string() + ".part")) << c.name;
    }
}

}  // namespace
}  // namespace kst::testing
