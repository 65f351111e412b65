/*
 * Feeds small scripts, one JSON object a line, to runReplay through string streams and checks the
 * effect log, the error text and the exit status. The log is compared either as raw text, where
 * key order and spacing count, or through parsed() and named(), where values and the number of
 * calls count. Each replay() starts afresh, so nothing carries over from one run to the next. The
 * number and string writers behind the log are also tested directly, because the other checks rely
 * on values surviving the trip through text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "replay/replay_output.h"
#include "replay/replay_runner.h"

namespace kst::replay {
namespace {

using nlohmann::json;

// One finished run. The log is kept twice: whole in out, for searches of exact text, and split in
// lines without the line ends, for checks by position.
struct ReplayRun {
    int status;
    std::vector<std::string> lines;
    std::string err;
    std::string out;
};

// Runs a script held in memory to its end or its first error. The streams are local, so the result
// holds copies and outlives them.
ReplayRun replay(const std::string& script, bool screen = false) {
    std::istringstream in(script);
    std::ostringstream out, err;
    ReplayRun run;
    run.status = runReplay(in, out, err, screen);
    run.out = out.str();
    run.err = err.str();
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

// Needs a log of JSON lines only: json::parse throws on the page text that screen mode adds, which
// would fail the test.
std::vector<json> parsed(const ReplayRun& run) {
    std::vector<json> objects;
    for (const std::string& line : run.lines) objects.push_back(json::parse(line));
    return objects;
}

// Keeps the log's order, so an index into the result is the order of the calls. Records without a
// "call" member, such as those of keys and opens, yield the empty default and drop out.
std::vector<json> named(const ReplayRun& run, const std::string& call) {
    std::vector<json> found;
    for (const json& line : parsed(run)) {
        if (line.value("call", "") == call) found.push_back(line);
    }
    return found;
}

TEST(Replay, LogsLoadActionsAndUnloadWithTheLineThatCausedThem) {
    const ReplayRun run = replay(
        "# engage on the ground\n"
        "{\"vessel\": {\"groundContact\": true, \"relPos\": [30000, 0, 0]}}\n"
        "\n"
        "{\"open\": 1}\n"
        "{\"key\": \"B\"}\n"
        "{\"key\": \"SPACE\", \"mfd\": 1}\n"
        "{\"message\": 2}\n"
        "{\"dump\": true}\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines.front(),
              R"({"at": 0, "call": "oapiRegisterMFDMode", "args": ["KST", 34], "result": 1})");
    // Opening a display writes its calls first and its own record last: ten sound loads at 1 to
    // 10, the option at 11, then the "open" record at 12.
    EXPECT_EQ(run.lines[1], R"({"at": 4, "call": "LoadVesselWaveOBSound", "args": [1, "Sound\\KESTOR\\ding.wav"]})");
    EXPECT_EQ(run.lines[11], R"({"at": 4, "call": "SoundOption", "args": [1, 0]})");
    EXPECT_EQ(run.lines[12], R"({"at": 4, "open": 1, "instance": true})");
    EXPECT_EQ(run.lines[13], R"({"at": 5, "key": 48, "consumed": true})");
    EXPECT_EQ(run.lines[14], R"({"at": 6, "key": 57, "consumed": true})");
    EXPECT_EQ(run.lines[15], R"({"at": 7, "message": 2, "result": 0})");
    const json state = json::parse(run.lines[16]);
    EXPECT_EQ(state["at"], 8);
    EXPECT_EQ(state["state"]["APmasterOnOff"], 1);
    EXPECT_EQ(state["state"]["APpreset"], 1);
    EXPECT_EQ(state["state"]["stewardessOn"], 1);
    EXPECT_EQ(state["state"]["mfdModeId"], 1);
    // The parser takes the type from the text, so this holds only if the time is written with a
    // point or an exponent; a time that is not finite would arrive as a string.
    EXPECT_TRUE(state["state"]["takeoffTime"].is_number_float());
    // Pins the number of state fields, so a field added to the dump must be counted here too.
    EXPECT_EQ(state["state"].size(), 15u);
    EXPECT_EQ(run.lines.back(), R"({"at": 9, "call": "oapiUnregisterMFDMode", "args": [1]})");
}

TEST(Replay, VesselCommandsCarryTheirLevelsExactly) {
    const ReplayRun run = replay(
        "{\"vessel\": {\"surfaces\": {\"4\": 0.30000000000000004}}}\n"
        "{\"open\": 3}\n"
        "{\"key\": \"SPACE\"}\n"
        "{\"step\": true}\n"
        "{\"step\": 2}\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto surfaces = named(run, "SetControlSurfaceLevel");
    ASSERT_EQ(surfaces.size(), 5u);
    // dump() sorts the keys and leaves out the spaces, so this text differs from the log's own;
    // the search in run.out below checks the line as written.
    EXPECT_EQ(surfaces[0].dump(), R"({"args":[2,0.0],"at":4,"call":"SetControlSurfaceLevel","vessel":"V1"})");
    EXPECT_EQ(surfaces[1]["args"][1].get<double>(), -0.001);
    EXPECT_EQ(surfaces[3]["at"], 5);
    EXPECT_EQ(surfaces[3]["args"][1].get<double>(), 0.0) << "-0.001 is inside the band";
    EXPECT_EQ(named(run, "SetAttitudeRotLevel").size(), 9u);
    EXPECT_NE(run.out.find(R"({"at": 4, "call": "SetControlSurfaceLevel", "args": [4, -0.001], "vessel": "V1"})"),
              std::string::npos);
}

TEST(Replay, KeyWithoutAnOpenDisplayIsAnError) {
    const ReplayRun run = replay("{\"key\": 11}\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "line 1: no display is open for the key\n");
    EXPECT_EQ(run.lines.size(), 1u) << "the load was written";
}

// A whole number keeps its ".0" so that a parser reads it as a float, not an integer; 1e+300 needs
// none because of its exponent. JSON has no literal for infinities and NaN, so they become
// strings.
TEST(ReplayOutput, NumbersReadBackExactly) {
    EXPECT_EQ(jsonNumber(-0.002), "-0.002");
    EXPECT_EQ(jsonNumber(0.0), "0.0");
    EXPECT_EQ(jsonNumber(-175.0), "-175.0");
    EXPECT_EQ(jsonNumber(1e300), "1e+300");
    EXPECT_EQ(jsonNumber(HUGE_VAL), "\"inf\"");
    EXPECT_EQ(jsonNumber(-HUGE_VAL), "\"-inf\"");
    EXPECT_EQ(jsonNumber(std::nan("")), "\"nan\"");
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t bits = random();
        double value;
        // Random bit patterns cover the whole range of exponents, subnormals included, which a
        // uniform distribution over a range would hardly reach. Patterns with all exponent bits
        // set are infinities or NaNs and are skipped below.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = jsonNumber(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        ASSERT_EQ(json::parse(text).get<double>(), value) << text;
    }
}

TEST(ReplayOutput, TextsAreUtf8WithReplacementForBadBytes) {
    const struct { std::string bytes; std::string json; } cases[] = {
        {"KST", "\"KST\""},
        {"Peenem\xC3\xBCnde", "\"Peenem\xC3\xBCnde\""},
        {"Peenem\xFCnde", "\"Peenem\xEF\xBF\xBDnde\""},       // Latin-1 byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // cut short
        {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\u000A\\u0001\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.bytes), c.json);
        EXPECT_NO_THROW(json::parse(jsonString(c.bytes)));
    }
}

// The strings "inf" and "nan" are accepted where a number is expected. Infinity is a positive trim
// outside the band, so -0.001 answers it; NaN then replaces the level read back from that command,
// before the second frame.
TEST(Replay, NonFiniteInputsFlowThroughAsStrings) {
    const ReplayRun run = replay(
        "{\"vessel\": {\"surfaces\": {\"4\": \"inf\"}, \"navmodes\": {\"2\": true}}}\n"
        "{\"open\": 1}\n"
        "{\"key\": \"SPACE\"}\n"
        "{\"step\": 1}\n"
        "{\"vessel\": {\"surfaces\": {\"4\": \"nan\"}}}\n"
        "{\"step\": 1}\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto surfaces = named(run, "SetControlSurfaceLevel");
    ASSERT_EQ(surfaces.size(), 4u);
    EXPECT_EQ(surfaces[1]["args"][1], -0.001);
    EXPECT_EQ(surfaces[3]["args"][1], 0.0) << "a NaN trim reads as inside the band";
}

struct BadLine {
    const char* line;
    const char* error;
};

class ReplayErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ReplayErrors, StopTheRunWithTheLineNumberAndKeepEarlierOutput) {
    const ReplayRun run = replay("{\"open\": 1}\n# note\n" + std::string(GetParam().line) + "\n{\"step\": 1}\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "line 3: " + std::string(GetParam().error) + "\n");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), R"({"at": 1, "open": 1, "instance": true})") << "nothing after, no unload";
}

// The JSON parser by itself would silently accept a repeated key, so those cases need a check of
// their own. When two actions clash, the message does not follow the line's order: "button" before
// "key" is reported as "key" and "button". The last two numbers are 2^64 - 1 and 2^63, both too
// large for a signed 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplayErrors,
    ::testing::Values(
        BadLine{"{\"step\": 1", "not valid JSON"},
        BadLine{"[1, 2]", "a line must be a JSON object"},
        BadLine{"{\"step\": 1, \"step\": 2}", "duplicate key \"step\""},
        BadLine{"{\"vessel\": {\"altitude\": 1, \"altitude\": 2}}", "duplicate key \"altitude\""},
        BadLine{"{\"fly\": 1}", "no known action (unknown key \"fly\")"},
        BadLine{"{\"step\": 1, \"speed\": 2}", "unknown key \"speed\""},
        BadLine{"{\"step\": 1, \"dump\": true}", "more than one action: \"step\" and \"dump\""},
        BadLine{"{\"step\": \"fast\"}", "\"step\" must be an integer"},
        BadLine{"{\"time\": \"later\"}", "\"time\" must be a number"},
        BadLine{"{\"redraw\": 2}", "display 2 is not open"},
        BadLine{"{\"key\": \"B\", \"mfd\": 5}", "display 5 is not open"},
        BadLine{"{\"key\": \"F13\"}", "unknown key name \"F13\""},
        BadLine{"{\"button\": 1, \"mfd\": 5}", "display 5 is not open"},
        BadLine{"{\"button\": \"ENG\"}", "\"button\" must be an integer"},
        BadLine{"{\"button\": 1, \"event\": true}", "\"event\" must be an integer"},
        BadLine{"{\"button\": 1, \"key\": \"B\"}", "more than one action: \"key\" and \"button\""},
        BadLine{"{\"buttons\": 2}", "display 2 is not open"},
        BadLine{"{\"focus\": \"V9\"}", "no vessel \"V9\""},
        BadLine{"{\"open\": 2, \"vessel\": \"V9\"}", "no vessel \"V9\""},
        BadLine{"{\"open\": 1}", "display 1 is already open"},
        BadLine{"{\"vessel\": {\"altitud\": 1}}", "unknown vessel field \"altitud\""},
        BadLine{"{\"vessel\": {\"relPos\": [1, 2]}}", "\"relPos\" must be an array of three numbers"},
        BadLine{"{\"vessel\": {\"groundContact\": 1}}", "\"groundContact\" must be true or false"},
        BadLine{"{\"bases\": [{\"name\": \"X\", \"pads\": [{\"lng\": 0, \"lat\": 0}]}]}",
                "a pad needs \"nav\" (null for no transmitter)"},
        BadLine{"{\"sound\": [\"PlaySomething\"]}", "unknown entry point \"PlaySomething\""},
        BadLine{"{\"sound\": \"loud\"}", "\"sound\" must be \"present\", \"absent\" or a list of entry points"},
        BadLine{"{\"sound\": \"absent\", \"xrsound\": true}", "\"xrsound\" must be \"present\" or \"absent\""},
        BadLine{"{\"simulation\": \"pause\"}", "\"simulation\" must be \"start\" or \"end\""},
        BadLine{"{\"open\": 18446744073709551615}", "\"open\" is out of range"},
        BadLine{"{\"message\": 9223372036854775808}", "\"message\" is out of range"}),
    [](const auto& info) {
        // GoogleTest wants unique names made of letters, digits and underscores, so the JSON text
        // cannot serve as it is.
        return kst::testing::caseName(info.param.line);
    });

// What a script line cannot be: over the length cap, with a NUL byte; and an effect log that
// cannot be written stops the run.
TEST(Replay, LinesAreCappedAndNulBytesAndLostOutputStopTheRun) {
    // The script is a std::string, not a pointer, so that it can hold NUL bytes.
    struct Case {
        std::string script;
        const char* error;
    };
    // Columns count from 1: {"step": 1} has 11 characters, so the NUL after it is at column 12.
    // The long line is a comment, which shows that the cap applies to those as well; it is two
    // bytes over.
    const Case cases[] = {
        {std::string("{\"step\": 1}\n{\"step\": 1}\0\n", 26), "line 2: a NUL byte at column 12\n"},
        {std::string(2, '\0'), "line 1: a NUL byte at column 1\n"},
        {"{\"step\": 1}\n# " + std::string(kMaxLineBytes, 'x') + "\n", "line 2: line longer than 1048576 bytes\n"},
    };
    for (const Case& c : cases) {
        const ReplayRun run = replay(c.script);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.err, c.error);
    }
    // A line just at the cap is read.
    EXPECT_EQ(replay("# " + std::string(kMaxLineBytes - 2, 'x') + "\n{\"step\": 1}\n").status, 0);

    std::istringstream in("{\"step\": 1}\n");
    std::ostringstream err;
    std::ostream lost(nullptr);  // every write fails
    // The script itself is valid; only the lost output makes the status 2. The message still
    // arrives because errors go to a stream of their own.
    EXPECT_EQ(runReplay(in, lost, err, {}), 2);
    EXPECT_NE(err.str().find("cannot write the effect log"), std::string::npos) << err.str();
}

// The cap is on the frames of the whole script, not of one line. 2000000000 still fits a 32-bit
// integer, so it is the cap and not the range check that refuses it.
TEST(Replay, FrameCapRefusesAScriptThatWouldRunOn) {
    std::istringstream in("{\"step\": 5}\n{\"step\": 2000000000}\n");
    std::ostringstream out, err;
    ReplayOptions options;
    options.maxFrames = 100;
    EXPECT_EQ(runReplay(in, out, err, options), 2);
    EXPECT_EQ(err.str(), "line 2: more than 100 frames in all\n");
}

// The second run shares nothing with the first: its own vessel line makes V2, and "focus" would
// end with status 2 if there were no such vessel.
TEST(Replay, BadVesselLineCreatesNoVessel) {
    const ReplayRun run = replay("{\"vessel\": {\"altitude\": \"high\"}, \"name\": \"V2\"}\n");
    EXPECT_EQ(run.status, 2);
    const ReplayRun later = replay("{\"vessel\": {\"altitude\": 5}, \"name\": \"V2\"}\n{\"focus\": \"V2\"}\n");
    EXPECT_EQ(later.status, 0) << later.err;
}

TEST(Replay, SoundAddOnAbsentOrPartial) {
    const ReplayRun absent = replay("{\"sound\": \"absent\"}\n{\"open\": 1}\n");
    ASSERT_EQ(absent.status, 0);
    EXPECT_TRUE(named(absent, "LoadVesselWaveOBSound").empty());
    EXPECT_TRUE(named(absent, "SoundOption").empty());
    EXPECT_EQ(absent.lines[1], R"({"at": 2, "open": 1, "instance": true})");

    const ReplayRun partial = replay(
        "{\"sound\": [\"LoadVesselWaveOBSound\", \"PlayVesselWaveOBSound\"]}\n"
        "{\"open\": 1}\n"
        "{\"sound\": \"present\"}\n"
        "{\"open\": 2}\n");
    ASSERT_EQ(partial.status, 0) << partial.err;
    const auto options = named(partial, "SoundOption");
    ASSERT_EQ(options.size(), 1u) << "only the connection made after the add-on became whole";
    EXPECT_EQ(options[0]["at"], 4);
    EXPECT_EQ(named(partial, "LoadVesselWaveOBSound").size(), 20u);
}

// A quoted digit is the name of a key, not its code: "5" gives 0x06. A code is given as a bare
// number or as quoted hex, and letters may be in either case.
TEST(Replay, KeyNamesAndCodes) {
    const struct { const char* key; int code; } keys[] = {
        {"\"5\"", 0x06}, {"\"1\"", 0x02}, {"\"0\"", 0x0B}, {"\"9\"", 0x0A}, {"\"B\"", 0x30}, {"\"b\"", 0x30},
        {"\"G\"", 0x22}, {"\"SPACE\"", 0x39}, {"\"0x39\"", 0x39}, {"57", 57},
    };
    for (const auto& k : keys) {
        const ReplayRun run = replay("{\"open\": 1}\n{\"key\": " + std::string(k.key) + "}\n");
        ASSERT_EQ(run.status, 0) << k.key << run.err;
        // The unload is the last line of the log, so the key's record is the one before it.
        EXPECT_EQ(parsed(run).at(run.lines.size() - 2)["key"], k.code) << k.key;
    }
}

// Ten sound loads are what one instance makes, so message 1 builds exactly one without any "open",
// and message 4 adds none.
TEST(Replay, MessageOneMakesAnInstanceThatNoDisplayKeeps) {
    const ReplayRun run = replay("{\"message\": 1}\n{\"message\": 4}\n");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(named(run, "LoadVesselWaveOBSound").size(), 10u);
    EXPECT_NE(run.out.find(R"({"at": 1, "message": 1, "result": 1})"), std::string::npos);
    EXPECT_NE(run.out.find(R"({"at": 2, "message": 4, "result": 0})"), std::string::npos);
}

TEST(Replay, RedrawReportsTheScreenAndScreenModePrintsThePage) {
    const ReplayRun run = replay("{\"open\": 1}\n{\"redraw\": 1}\n", true);
    ASSERT_EQ(run.status, 0) << run.err;
    // 0 can stand for "not found" because the first line of the log is the registration.
    std::size_t screenLine = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i].find("\"screen\"") != std::string::npos) screenLine = i;
    }
    ASSERT_GT(screenLine, 0u);
    EXPECT_EQ(json::parse(run.lines[screenLine])["at"], 2);
    // The page comes right after the record that reports the screen, and its heading repeats that
    // record's line number. at() throws if the page is missing, where [] would read past the end.
    EXPECT_EQ(run.lines.at(screenLine + 1), "--- display 1, line 2 ---");
}

}  // namespace
}  // namespace kst::replay
