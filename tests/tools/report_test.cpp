// The trip summary as text and JSON: folded mode alternations, one line saying why a trip did
// not land, and no figure that is not a finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fly/report.h"
#include "fly/trip.h"

namespace kst::testing {
namespace {

using tools::ModeEntry;
using tools::Outcome;
using tools::TripResult;

// Entries alternating between `a` and `b`, `count` of them, one every `every_s` from `start_s`.
std::vector<ModeEntry> alternating(int a, int b, int count, double start_s, double every_s) {
    std::vector<ModeEntry> modes;
    // Even steps take `a`, so an odd count ends on the mode it began with. Times are worked out
    // from the start, not summed up: 36 entries from 2177.7 end at 2177.7 + 35 * 8.56 = 2477.3.
    for (int i = 0; i < count; ++i) modes.push_back({i % 2 == 0 ? a : b, start_s + i * every_s});
    return modes;
}

std::vector<ModeEntry> joined(std::vector<std::vector<ModeEntry>> parts) {
    std::vector<ModeEntry> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(Report, ModeLinesFoldRunsOfAlternations) {
    struct Case {
        const char* name;
        std::vector<ModeEntry> modes;
        std::vector<std::string> lines;
    };
    // The number of times counts the changes, one fewer than the entries: 36 entries give 35.
    // Three entries keep their own lines while four fold into one. A folded line names first the
    // mode its run began with, so 9, 8, 9, 8, 9 reads 9 ↔ 8.
    const Case cases[] = {
        {"no alternation", {{1, 0.0}, {2, 24.7}, {3, 30.9}},
         {"      0.0 s  1 Lift-off", "     24.7 s  2 Turn to base", "     30.9 s  3 Cruise"}},
        {"three entries stay as they are", {{6, 10.0}, {7, 11.0}, {6, 12.0}},
         {"     10.0 s  6 Base heading capture", "     11.0 s  7 Pad approach", "     12.0 s  6 Base heading capture"}},
        {"a run between other modes",
         joined({{{4, 524.3}}, alternating(6, 7, 36, 2177.7, 8.56), {{8, 2480.0}}}),
         {"    524.3 s  4 Descent", "2177.7-2477.3 s  6 ↔ 7, 35 times (Base heading capture ↔ Pad approach)",
          "   2480.0 s  8 Pad heading capture"}},
        {"two runs back to back share no entry",
         joined({alternating(6, 7, 4, 0.0, 1.0), alternating(9, 8, 5, 10.0, 1.0)}),
         {"0.0-3.0 s  6 ↔ 7, 3 times (Base heading capture ↔ Pad approach)",
          "10.0-14.0 s  9 ↔ 8, 4 times (Pad landing ↔ Pad heading capture)"}},
        {"the master switch in a run", alternating(-1, 3, 4, 0.0, 1.0),
         {"0.0-3.0 s  off ↔ 3, 3 times (autopilot off ↔ Cruise)"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::modeLines(c.modes), c.lines) << c.name;
}

// Folding is for the text alone: the 36 entries that modeLines puts on one line have to come out
// of the JSON unfolded.
TEST(Report, JsonKeepsEveryModeEntry) {
    TripResult r;
    r.modes = alternating(6, 7, 36, 2177.7, 8.56);
    EXPECT_EQ(tools::summaryJson(r).at("modes").size(), 36u);
}

TEST(Report, FailureReasonSaysWhyInOneLine) {
    struct Case {
        const char* name;
        TripResult r;
        std::string why;
    };
    // Starts from a default result, so a case sets just the fields its sentence depends on.
    // `change` is `auto` because every lambda has a type of its own.
    const auto result = [](Outcome outcome, auto change) {
        TripResult r;
        r.outcome = outcome;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"landed", result(Outcome::LandedOnPad, [](TripResult&) {}), ""},
        {"dry in the approach, then a hard touchdown", result(Outcome::Crashed, [](TripResult& r) {
             r.propellantOut = true;
             // 2301.25 is exact in binary, a tie at one decimal, and rounds to the even digit:
             // 2301.2.
             r.propellantOutTime_s = 2301.25;
             r.propellantOutMode = 7;
             // A cruise without a descent could add "descent never started", as in the overshoot,
             // so both flags are set here.
             r.cruised = r.descentStarted = true;
             r.touchedDown = true;
             r.touchdownSink_mps = 16.5;
             r.touchdownTime_s = 2330.0;
             r.touchdownDistance_m = 2.64e6;
         }),
         "ran out of propellant at 2301.2 s in mode 7 (Pad approach); touched down at 16.5 m/s at 2330.0 s, "
         "2640.0 km from the pad"},
        {"overshoot", result(Outcome::StillFlying, [](TripResult& r) {
             r.cruised = true;
             r.flightTime_s = 3000.0;
             // The sentence turns to km earlier than the trips table does: 9500 m is 9.5 km here,
             // while the table still prints 9999.9 in metres.
             r.restDistance_m = 9500.0;
         }),
         "descent never started; still flying at the time limit, 9.5 km from the pad"},
        {"banked touchdown", result(Outcome::Crashed, [](TripResult& r) {
             r.touchedDown = true;
             r.touchdownSink_mps = 1.0;
             // 0.7 rad is 40.1 degrees, printed as 40°. The hard touchdown above sets no angles,
             // and its sentence leaves the attitude out.
             r.touchdownBank_rad = 0.7;
             r.touchdownTime_s = 10.0;
             r.touchdownDistance_m = 3.0;
         }),
         "touched down at 1.0 m/s pitched 0° and banked 40° at 10.0 s, 3.0 m from the pad"},
        // In cruise from the start, but gone within a frame: no descent was due yet.
        {"through the ground", result(Outcome::Crashed, [](TripResult& r) {
             r.cruised = true;
             r.belowSurface = true;
             r.simTime_s = 12.5;
         }),
         "went below the planet's surface at 12.5 s"},
        {"diverged", result(Outcome::Diverged, [](TripResult& r) { r.simTime_s = 42.0; }),
         "the simulation diverged at 42.0 s"},
        {"not flown", result(Outcome::NotFlown, [](TripResult&) {}),
         "the autopilot was not flying when the vessel came down"},
        {"sliding", result(Outcome::OnGroundMoving, [](TripResult& r) {
             r.simTime_s = 900.0;
             r.restDistance_m = 50e3;
         }),
         "still moving on the ground at 900.0 s, 50.0 km from the pad"},
        {"never lifted", result(Outcome::NeverLifted, [](TripResult& r) { r.timeLimit_s = 0.5; }),
         "time limit of 0.5 s reached before lift-off"},
        {"off the pad", result(Outcome::LandedElsewhere, [](TripResult& r) { r.restDistance_m = 2800.0; }),
         "came to rest 2.8 km from the pad"},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::failureReason(c.r), c.why) << c.name;

    // The indexes below pick cases by their place in the table: 1 is the dry approach, 0 the
    // landing. A case put in front of them shifts both.
    std::ostringstream text;
    tools::printSummary(text, cases[1].r);
    EXPECT_NE(text.str().find("\nWhy: " + cases[1].why + "\n"), std::string::npos) << text.str();
    EXPECT_EQ(tools::summaryJson(cases[1].r).at("why"), cases[1].why);
    std::ostringstream landed;
    tools::printSummary(landed, cases[0].r);
    EXPECT_EQ(landed.str().find("Why:"), std::string::npos);
}

// A diverged frame's row: empty cells where the figures are not numbers, which CSV readers take
// for missing values, and an exponent where fixed notation would run to hundreds of digits.
TEST(Telemetry, CellsAreShortNumbersOrEmpty) {
    struct Case {
        double value;
        int decimals;
        const char* cell;
    };
    // `decimals` counts digits after the point in both notations: 1.25e115 with 3 becomes
    // 1.250e+115 and -1e300 with 0 becomes -1e+300. Fifteen digits before the point still print in
    // full. A small negative value keeps its sign when it rounds to zero, hence -0.000.
    const Case cases[] = {
        {28.52276, 7, "28.5227600"},
        {-0.0001, 3, "-0.000"},
        {3.0, 0, "3"},
        {999999999999999.0, 0, "999999999999999"},
        {1.7e9, 3, "1700000000.000"},
        {1.25e115, 3, "1.250e+115"},
        {-1e300, 0, "-1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), 3, ""},
        {std::numeric_limits<double>::infinity(), 0, ""},
        {-std::numeric_limits<double>::infinity(), 4, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tools::telemetryCell(c.value, c.decimals), c.cell) << c.value;
}

TEST(Report, NoFigureThatIsNotFiniteAppearsAsANumber) {
    TripResult r;
    r.outcome = Outcome::Diverged;
    r.touchedDown = true;
    r.maxAirspeed_mps = std::numeric_limits<double>::infinity();
    r.touchdownSink_mps = std::numeric_limits<double>::quiet_NaN();
    r.flightTime_s = std::numeric_limits<double>::quiet_NaN();

    std::ostringstream text;
    tools::printSummary(text, r);
    // The search goes by letters, not by words, and heeds case, so "nan" and "NaN" are both
    // listed. The summary's own wording has to do without these letter runs too: "finite" passes,
    // "information" would fail.
    for (const char* bad : {"inf", "nan", "NaN"}) EXPECT_EQ(text.str().find(bad), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("highest airspeed: not a finite number, up to the last finite frame before the "
                              "simulation diverged\n"),
              std::string::npos)
        << text.str();

    const nlohmann::json j = tools::summaryJson(r);
    const std::string dumped = j.dump();
    // nlohmann::json writes a double that is not finite as null, so a null in the dump means such
    // a figure was put in instead of left out.
    EXPECT_EQ(dumped.find("null"), std::string::npos) << dumped;
    EXPECT_EQ(j.at("not_finite"), (nlohmann::json{"touchdown.sink_rate_mps", "flight_time_s", "max_airspeed_mps"}))
        << dumped;

    std::ostringstream table;
    tools::printTripsTable(table, {r}, false);
    for (const char* bad : {"inf", "nan"}) EXPECT_EQ(table.str().find(bad), std::string::npos) << table.str();
}

TEST(Report, ResultCrossesThePipeFigureForFigure) {
    TripResult r;
    r.outcome = Outcome::OnGroundMoving;
    r.fromName = "Kourou";
    r.toName = "Habana";
    r.toPad = 2;
    // Neither a third nor the bank below has a short decimal form, so a number written with too
    // few digits would come back changed.
    r.tripDistance_m = 1.0 / 3.0;
    r.touchdownBank_rad = -0.1234567890123456789;
    r.touchdownGearUp = true;
    r.propellantOut = true;
    r.propellantOutMode = 7;
    r.modes = {{1, 0.0}, {-1, 2700.1}};
    r.announcements = {{8.3, 3, "Boarding.wav"}};
    r.wallTime_s = 0.25;
    // Goes through text and back; handing the json object on would not show digits lost in dump().
    const TripResult back = tools::resultFromJson(nlohmann::json::parse(tools::resultToJson(r).dump()));
    EXPECT_EQ(tools::resultToJson(back), tools::resultToJson(r));
    // Both sides above come from resultToJson, so a field it left out would be missing from both
    // and compare equal. These checks look at the struct itself, with no tolerance on the doubles.
    EXPECT_EQ(back.tripDistance_m, r.tripDistance_m);
    EXPECT_EQ(back.touchdownBank_rad, r.touchdownBank_rad);
    EXPECT_TRUE(back.touchdownGearUp);
    EXPECT_EQ(back.outcome, Outcome::OnGroundMoving);
}

TEST(Report, TripsTableEndsWithTheCountAndCanLeaveOutWallClock) {
    TripResult landed, crashed;
    landed.outcome = Outcome::LandedOnPad;
    landed.simTime_s = 100.0;
    // 100 s simulated in 0.01 s of wall time is 10000 times real time, the figure looked for
    // below.
    landed.wallTime_s = 0.01;
    crashed.outcome = Outcome::Crashed;
    std::ostringstream with, without;
    tools::printTripsTable(with, {landed, crashed, landed});
    tools::printTripsTable(without, {landed, crashed, landed}, false);
    EXPECT_NE(with.str().find("x real"), std::string::npos);
    EXPECT_NE(with.str().find("10000"), std::string::npos) << with.str();
    EXPECT_EQ(without.str().find("x real"), std::string::npos);
    EXPECT_EQ(without.str().find("10000"), std::string::npos) << without.str();
    for (const std::string& table : {with.str(), without.str()}) {
        // The table ends with a line break, so the search for the last line starts one character
        // before it, at size - 2, and steps past the break it finds.
        EXPECT_EQ(table.substr(table.rfind('\n', table.size() - 2) + 1), "2 of 3 landed on the pad\n") << table;
    }
}

// Far-away crashes print in km, so the touchdown column keeps its width and the columns after it
// stay where the header puts them.
TEST(Report, TripsTablePadDistanceTurnsToKmBeyondTenKm) {
    // The change comes at 10000 m itself: 9999.9 stays in metres and 10000.0 reads 10.0 km. Rows
    // are matched to cases by their order in the table.
    const struct {
        double distance_m;
        const char* cell;
    } cases[] = {
        {0.04, "0.0"},          {9999.9, "9999.9"},         {10000.0, "10.0 km"},
        {176508.0, "176.5 km"}, {10919076.1, "10919.1 km"}, {20015086.8, "20015.1 km"},
    };
    std::vector<TripResult> results;
    for (const auto& c : cases) {
        TripResult r;
        r.outcome = Outcome::Crashed;
        r.touchedDown = true;
        r.touchdownDistance_m = c.distance_m;
        r.flightTime_s = 3723.0;
        results.push_back(r);
    }
    std::ostringstream out;
    tools::printTripsTable(out, results, false);
    std::istringstream table(out.str());
    std::string header, units, row;
    std::getline(table, header);
    std::getline(table, units);
    // Both columns are right-aligned, so their right edges are taken from the headings: the unit
    // line for the distance, the first line for the flight time. Widening a column then needs no
    // change here.
    const std::size_t cellEnd = units.find("m from pad") + std::string("m from pad").size();
    const std::size_t flightEnd = header.find("flight") + std::string("flight").size();
    for (const auto& c : cases) {
        ASSERT_TRUE(std::getline(table, row));
        const std::string cell = c.cell;
        // The cell plus one character on either side: for "10.0 km", nine characters from cellEnd
        // - 8. The blanks show that the cell ends under its heading and that its neighbours do not
        // touch it.
        EXPECT_EQ(row.substr(cellEnd - cell.size() - 1, cell.size() + 2), " " + cell + " ") << row;
        EXPECT_EQ(row.find("1:02:03") + std::string("1:02:03").size(), flightEnd) << row;
    }
}

}  // namespace
}  // namespace kst::testing
