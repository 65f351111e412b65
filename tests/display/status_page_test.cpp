/*
 * Redraws the display through a simulated host and checks the status page that results: the whole
 * screen in steady flight, the alert list between the two separators, the header, the sounds and
 * the texts at their switching points. A test sets the global autopilot record and the vessel,
 * calls redraw() and then looks at the screen rows, the single texts or the recorded sound calls.
 * Values persist between redraws, so the alert tables call reset() before each case. The sound
 * tests use that persistence on purpose, since the chime compares a page with the one before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/text_grid.h"
#include "display_fixture.h"
#include "sound/cues.h"

namespace kst::test {
namespace {

using ::testing::Contains;
using ::testing::Not;
using StatusPageTest = DisplayTest;

// Compares the whole screen, blank rows included, so a text that strays to another row fails here
// even if its words are right. With no alert the lower separator sits on row 4, the row the first
// alert would otherwise take, and the bottom block fills rows 21 to 29.
TEST_F(StatusPageTest, SteadyFlightWithoutAlerts) {
    const std::vector<std::string> expected = {
        "Autopilot OFF",
        "",
        "-------------------------------------",
        "",
        "-------------------------------------",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        "Stewardess/OFF    Cabin/OFF",
        "AP/OFF  194 kts TAS    1640 Alt feet",
        "Target basename: Default",
        "Pad #1 :       Pad ILS freq: 110.00",
        "ETA = 8 minutes  Pad ILS ch: 40",
        "Bearing 90        Rx ILS ch: 0",
        "Glidedistance = 10 km    : 5 NM",
        "Dist to base  = 50 km    : 27 NM",
        "FUEL: Time to empty = 17 minutes",
    };
    EXPECT_EQ(redraw(), expected);
}


// The alert lines of the last status page (the texts drawn between the two separators)
// and the row of the lower separator.
struct AlertList {
    // In drawing order, each text with the colour it was drawn in.
    std::vector<std::pair<std::string, host::Colour>> lines;
    // Stays -1 if no text follows the header, which matches no expected row since those start at
    // 4.
    int lowerSeparatorRow = -1;
};

class AlertTest : public DisplayTest {
protected:
    // Draws a fresh page and picks the list out of its texts, which come in the order upper
    // separator, alerts, header, lower separator. Each call is a redraw with its own effect on the
    // chime count, so the state has to be set up first.
    AlertList alerts() {
        redraw();
        AlertList list;
        const std::vector<Drawn> texts = drawn();
        std::size_t i = 1;  // after the upper separator
        // The header on row 0 is drawn after the alerts, so the first text with y 0 ends the list.
        for (; i < texts.size() && texts[i].y != 0; ++i) {
            // Alerts stand on every second row from 4 on: the third must be on 4 + 2 * 2 = 8.
            EXPECT_EQ(texts[i].row(), 4 + 2 * static_cast<int>(list.lines.size()));
            // A text with no recorded colour is listed as 0xFFFFFFFF, so the comparison reports it
            // instead of reading an empty optional.
            list.lines.emplace_back(texts[i].text, texts[i].colour.value_or(0xFFFFFFFF));
        }
        // i is at the header here, and the text after it is the lower separator.
        if (i + 1 < texts.size()) list.lowerSeparatorRow = texts[i + 1].row();
        return list;
    }
};

// One state and the alerts it must give. slotsTaken is kept apart from lines because the separator
// moves by slots, and a slot can be taken without a text being drawn, as in mode 0.
struct AlertCase {
    const char* name;
    std::function<void(DisplayTest&)> setup;
    std::vector<std::pair<std::string, host::Colour>> lines;
    int slotsTaken;
};

const char* const kGearDown = "CHECK GEAR DOWN";
const char* const kOverride = "CHECK GEAR DOWN - EMERGENCY OVERRIDE";
const char* const kEmergency = "!! Emergency auto-landing engaged !!";

// Sets the master switch along with the mode because the gear alerts need both; the emergency
// alert needs only mode 5.
void engage(DisplayTest&, int mode) {
    autopilot.APmasterOnOff = 1;
    autopilot.APpreset = mode;
}

TEST_F(AlertTest, EachSlotAtItsBounds) {
    // Neighbouring cases show which side a bound belongs to. In mode 5 the plain gear alert ends
    // below 100 m/s and the override runs from 100 up to but not including 150, while modes 3 and
    // 4 still alert at exactly 100. Fuel time is propellant over flow: 200 / 0.1 = 2000 s raises
    // no time alert, and exactly a fifth of the fuel is not yet low. Minutes are rounded, so 299 s
    // reads 5 and 61 s reads 1, while 60 s switches to seconds.
    const AlertCase cases[] = {
        {"none", [](DisplayTest&) {}, {}, 0},
        {"mode 5 just below 100 m/s",
         [](DisplayTest& t) { engage(t, 5); t.setGroundSpeed(99.99); },
         {{kGearDown, kAmber}, {kEmergency, kRed}}, 2},
        {"mode 5 at 100 m/s",
         [](DisplayTest& t) { engage(t, 5); t.setGroundSpeed(100); },
         {{kOverride, kRed}, {kEmergency, kRed}}, 2},
        {"mode 5 just below 150 m/s",
         [](DisplayTest& t) { engage(t, 5); t.setGroundSpeed(149.99); },
         {{kOverride, kRed}, {kEmergency, kRed}}, 2},
        {"mode 5 at 150 m/s",
         [](DisplayTest& t) { engage(t, 5); t.setGroundSpeed(150); }, {{kEmergency, kRed}}, 1},
        {"mode 3 at 100 m/s",
         [](DisplayTest& t) { engage(t, 3); t.setGroundSpeed(100); },
         {{"CHECK GEAR UP", kRed}}, 1},
        {"mode 3 above 100 m/s",
         [](DisplayTest& t) { engage(t, 3); t.setGroundSpeed(100.01); }, {}, 0},
        {"mode 4 at 100 m/s",
         [](DisplayTest& t) { engage(t, 4); t.setGroundSpeed(100); }, {{kGearDown, kAmber}}, 1},
        {"mode 4 above 100 m/s",
         [](DisplayTest& t) { engage(t, 4); t.setGroundSpeed(100.01); }, {}, 0},
        {"gear alert needs the master switch",
         [](DisplayTest& t) { autopilot.APpreset = 4; t.setGroundSpeed(0); }, {}, 0},
        {"pad status not 0",
         [](DisplayTest& t) { t.host.bases[0].pads[0].status = 2; },
         {{"Pad not available", kRed}}, 1},
        {"landing clearance",
         [](DisplayTest&) { autopilot.landingclearance = 1; },
         {{"ILS landing-sequence active", kAmber}}, 1},
        {"periapsis at 4000 km", [](DisplayTest& t) { t.vessel().peDist = 4000000.0; }, {}, 0},
        {"periapsis above 4000 km",
         [](DisplayTest& t) { t.vessel().peDist = 4000000.5; },
         {{"Periapsis limiter active", kGreen}}, 1},
        {"apoapsis at 6451 km", [](DisplayTest& t) { t.vessel().apDist = 6451000.0; }, {}, 0},
        {"apoapsis above 6451 km",
         [](DisplayTest& t) { t.vessel().apDist = 6451000.5; },
         {{"Apoapsis limiter active", kGreen}}, 1},
        {"speed brake out",
         [](DisplayTest& t) { t.vessel().surfaces[kSpeedBrake] = 0.01; },
         {{"Speedbrake deployed", kCyan}}, 1},
        {"emergency mode, master off",
         [](DisplayTest&) { autopilot.APpreset = 5; }, {{kEmergency, kRed}}, 1},
        {"fuel for 300 s", [](DisplayTest& t) { t.setTimeToEmpty(300); }, {}, 0},
        {"fuel for 299 s",
         [](DisplayTest& t) { t.setTimeToEmpty(299); },
         {{"Low fuel (less than 5 minutes worth)", kAmber}}, 1},
        {"fuel for 61 s",
         [](DisplayTest& t) { t.setTimeToEmpty(61); },
         {{"Low fuel (less than 1 minutes worth)", kAmber}}, 1},
        {"fuel for 60 s",
         [](DisplayTest& t) { t.setTimeToEmpty(60); },
         {{"Low fuel (less than 60 seconds worth)", kAmber}}, 1},
        {"no flow, fuel aboard", [](DisplayTest& t) { t.vessel().flowrate = 0; }, {}, 0},
        {"a fifth of the fuel",
         [](DisplayTest& t) { t.vessel().propellant = 200; t.vessel().flowrate = 0.1; }, {}, 0},
        {"less than a fifth",
         [](DisplayTest& t) { t.vessel().propellant = 190; t.vessel().flowrate = 0.1; },
         {{"Low fuel (19 percent total left)", kAmber}}, 1},
        {"pad without transmitter",
         [](DisplayTest& t) { t.host.bases[0].pads[0].nav.reset(); },
         {{"Pad ILS not available - No autoland", kRed}}, 1},
        {"transmitter on channel 0",
         [](DisplayTest& t) { t.host.bases[0].pads[0].nav->channel = 0; },
         {{"Pad ILS not available - No autoland", kRed}}, 1},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the alerts of the case before would still be set and add slots to this one.
        reset();
        c.setup(*this);
        const AlertList list = alerts();
        EXPECT_EQ(list.lines, c.lines);
        // Two slots put the separator on row 4 + 2 * 2 = 8; none leaves it on 4.
        EXPECT_EQ(list.lowerSeparatorRow, 4 + 2 * c.slotsTaken);
    }
}

// Mode 0 always takes the last slot; its text shows minutes up to an hour, hours up to 60.
TEST_F(AlertTest, FlightTimeSlotInModeZero) {
    struct Case {
        double seconds;
        const char* text;  // nullptr: the slot stays a blank row
    };
    // Both ranges leave out their ends: 60 s, 3600 s and 216000 s (60 hours) give a blank row.
    // Rounding comes after the range is chosen, so 3599 s is 59.98 minutes and reads 60 minutes,
    // and 3601 s reads 1.0 hours.
    const Case cases[] = {
        {0, nullptr},           {60, nullptr},
        {61, "Flighttime: 1 minutes"},
        {3599, "Flighttime: 60 minutes"},
        {3600, nullptr},        {3601, "Flighttime: 1.0 hours"},
        {215999, "Flighttime: 60.0 hours"},
        {216000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        reset();
        autopilot.APpreset = kDisengage;
        // A takeoff time other than zero shows that the difference is used, not the landing time
        // alone.
        autopilot.takeoffTime = 1000.0;
        autopilot.landingTime = 1000.0 + c.seconds;
        const AlertList list = alerts();
        // One slot is taken in every case, with or without a text: 4 + 2 * 1.
        EXPECT_EQ(list.lowerSeparatorRow, 6);
        if (c.text == nullptr) {
            EXPECT_TRUE(list.lines.empty());
        } else {
            ASSERT_EQ(list.lines.size(), 1u);
            EXPECT_EQ(list.lines[0].first, c.text);
            EXPECT_EQ(list.lines[0].second, kGreen);
        }
    }
}

// Raises ten alerts at once to pin their order. At 120 m/s the gear slot holds the override text.
// A propellant of 100 at a flow of 1 lasts 100 s, or 1.67 minutes, which reads 2, and is also 10
// percent of the full load; time and percentage have separate slots, so both low-fuel texts show.
TEST_F(AlertTest, SlotsComeInTheirOrderAndTheLastRowsShareTheBottomBlock) {
    engage(*this, 5);
    setGroundSpeed(120);
    host.bases[0].pads[0].status = 1;
    host.bases[0].pads[0].nav.reset();
    autopilot.landingclearance = 1;
    vessel().peDist = 5e6;
    vessel().apDist = 7e6;
    vessel().surfaces[kSpeedBrake] = 0.5;
    vessel().propellant = 100;
    vessel().flowrate = 1;
    const AlertList list = alerts();
    const std::vector<std::string> expected = {
        kOverride, "Pad not available", "ILS landing-sequence active",
        "Periapsis limiter active", "Apoapsis limiter active", "Speedbrake deployed", kEmergency,
        "Low fuel (less than 2 minutes worth)", "Low fuel (10 percent total left)",
        "Pad ILS not available - No autoland"};
    std::vector<std::string> texts;
    for (const auto& line : list.lines) texts.push_back(line.first);
    EXPECT_EQ(texts, expected);
    // Ten slots: 4 + 2 * 10. The tenth alert is therefore on row 22, which the bottom block also
    // uses: AP/ON covers its first five cells and the LS of ILS shows behind it.
    EXPECT_EQ(list.lowerSeparatorRow, 24);
    // Drawn over by the bottom block on the same rows: the later text wins in each cell.
    EXPECT_EQ(redraw().at(22).substr(0, 8), "AP/ONLS ");
}

TEST_F(StatusPageTest, HeaderTellsCommandAndTurnsYellowWithAnyAlert) {
    struct Case {
        int master, mode;
        const char* text;
        host::Colour colour;
    };
    const char* const command = " - CMD -  Autopilot command  - CMD -";
    // Yellow needs the master on as well, so the last case stays dark green although mode 0 takes
    // a slot there too.
    const Case cases[] = {
        {1, kTurnToBase, command, kGreen},
        {1, kDisengage, command, kYellow},  // the flight-time slot, even blank, counts
        {0, kTurnToBase, "Autopilot OFF", kDarkGreen},
        {0, kDisengage, "Autopilot OFF", kDarkGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.mode));
        autopilot.APmasterOnOff = c.master;
        autopilot.APpreset = c.mode;
        // 200 m/s is above the 100 and 150 m/s bounds of the gear alerts, so none of them turns
        // the header yellow.
        setGroundSpeed(200);
        redraw();
        const std::optional<Drawn> header = textAt(0, 0);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->text, c.text);
        EXPECT_EQ(header->colour, c.colour);
    }
}

TEST_F(StatusPageTest, FirstPageAfterLoadChimesWithTheFlightTimeRowBlank) {
    host.unload();
    host.load();  // every field back at its load value: mode 0, master off
    ASSERT_TRUE(host.open(1));
    // Drops what loading and opening recorded, so that the chime counted below comes from the
    // redraw.
    host.clearCalls();
    const std::vector<std::string> screen = redraw();
    EXPECT_EQ(screen.at(0), "Autopilot OFF");
    EXPECT_EQ(screen.at(4), "");
    EXPECT_EQ(screen.at(6), "-------------------------------------");
    EXPECT_EQ(playsOf(kSlotAlertChime), 1);
    // The count is in rows: an empty list gives 2 and one slot, even blank, gives 4. That is above
    // the 0 left by loading, so the page chimes though no alert text is shown.
    EXPECT_EQ(autopilot.alertLinesShown, 4);
}

// Takes alertLinesShown through 0, 4, 4, 2 and 4, with a chime on the two rises and none on the
// other steps. The recorded plays are not cleared on the way, so each expected number is a running
// total.
TEST_F(StatusPageTest, ChimesOnlyWhenTheListGrowsPastTheLastPage) {
    autopilot.landingclearance = 1;
    redraw();  // first page after load: alertLinesShown was 0
    EXPECT_EQ(playsOf(kSlotAlertChime), 1);
    redraw();
    EXPECT_EQ(playsOf(kSlotAlertChime), 1) << "same alerts again";
    autopilot.landingclearance = 0;
    redraw();
    EXPECT_EQ(autopilot.alertLinesShown, 2);
    EXPECT_EQ(playsOf(kSlotAlertChime), 1) << "an alert went";
    autopilot.landingclearance = 1;
    redraw();
    EXPECT_EQ(playsOf(kSlotAlertChime), 2) << "it came back";
    EXPECT_EQ(plays().back(), (std::vector<int>{kSlotAlertChime, 0, 255, 0}));

    // The data page leaves the count alone: back on the status page the same list is silent.
    autopilot.landingclearance = 0;
    // The clearance is off while the data page is drawn. Had that page stored a count of its own
    // it would be 2, and the return to 4 would chime a third time.
    showDataPage();
    redraw();
    EXPECT_EQ(autopilot.alertLinesShown, 4);
    autopilot.dataPageOn = 0;
    autopilot.landingclearance = 1;
    redraw();
    EXPECT_EQ(playsOf(kSlotAlertChime), 2);
}

TEST_F(StatusPageTest, AlarmLoopsInModeFiveBelowMinusThirtyDegreesPitch) {
    // No pitch in radians gives exactly -30 degrees; take the two inputs either side of it.
    const double minus30 = lowestInputReaching(-30.0, kDegPerRad);
    // Checks the helper's answer before using it: the value must convert to -30 or more and its
    // lower neighbour to less. nextafter towards -1.0 steps down because the bound is near -0.524
    // rad.
    ASSERT_GE(minus30 * kDegPerRad, -30.0);
    ASSERT_LT(std::nextafter(minus30, -1.0) * kDegPerRad, -30.0);
    autopilot.APpreset = kEmergencyLanding;
    vessel().pitch = std::nextafter(minus30, -1.0);
    redraw();
    EXPECT_THAT(plays(), Contains(std::vector<int>{kSlotAlarm, 1, 255, 0}));
    EXPECT_THAT(stops(), Not(Contains(std::vector<int>{kSlotAlarm})));

    // Cleared so that the alarm started by the redraw above does not count for this one.
    host.clearCalls();
    vessel().pitch = minus30;
    redraw();
    EXPECT_EQ(playsOf(kSlotAlarm), 0);
    EXPECT_EQ(stops().back(), std::vector<int>{kSlotAlarm});

    // Outside mode 5, or on the data page, the alarm is neither started nor stopped.
    host.clearCalls();
    // -1 rad is about -57 degrees, well inside the alarm range, so it is the page and then the
    // mode that keep the alarm quiet. The data page is drawn with mode 5 still set, the status
    // page with another mode.
    vessel().pitch = -1.0;
    showDataPage();
    redraw();
    autopilot.dataPageOn = 0;
    autopilot.APpreset = kDescent;
    redraw();
    EXPECT_EQ(playsOf(kSlotAlarm), 0);
    // Other slots may be stopped, so the list is searched for the alarm's slot instead of being
    // required empty.
    for (const auto& stop : stops()) EXPECT_NE(stop.at(0), kSlotAlarm);
}

TEST_F(StatusPageTest, SwitchesAndAltitudeTexts) {
    // The altitude whose product with the factor is exactly 18000 feet, so the case lies on the
    // bound itself and not a rounding error beside it.
    const double flightLevel180 = inputGiving(18000.0, kFeetPerMetre);
    ASSERT_EQ(flightLevel180 * kFeetPerMetre, 18000.0);
    autopilot.cabinOn = 1;
    autopilot.stewardessOn = 1;
    autopilot.APmasterOnOff = 1;
    vessel().altitude = flightLevel180;
    std::vector<std::string> screen = redraw();
    EXPECT_EQ(screen.at(21), "Stewardess/ON     Cabin/ON");
    // Texts start at fixed columns: 194 is at column 8 here just as it is after AP/OFF. The flight
    // level is feet over 100, 18000 / 100 = 180.
    EXPECT_EQ(screen.at(22), "AP/ON   194 kts TAS    FL 180 Alt");
    // One double lower the flight level is gone, yet the feet still round to 18000: the choice is
    // made on the unrounded value.
    vessel().altitude = std::nextafter(flightLevel180, 0.0);
    screen = redraw();
    EXPECT_EQ(screen.at(22), "AP/ON   194 kts TAS    18000 Alt feet");
}

TEST_F(StatusPageTest, GlidedistanceTextAtOneKilometre) {
    struct Case {
        double altitude, vsi;
        const char* km;
        const char* nm;
    };
    // The distance is altitude over the size of the vertical speed, times the 100 m/s of speed:
    // 1000 / 10 * 100 = 10 km, or 5.4 NM shown as 5. Under 1 km both texts go void, as with the
    // 999.9 m from an altitude of 99.99, so the kilometre value decides for the nautical miles
    // too. A zero rate divides to infinity, which passes the bound, while 0 / 0 is NaN and fails
    // it.
    const Case cases[] = {
        {1000, -10, "Glidedistance = 10 km", ": 5 NM"},
        {100, -10, "Glidedistance = 1 km", ": 1 NM"},
        {99.99, -10, "Glidedistance = -void- km", ": -void- NM"},
        {100, 10, "Glidedistance = 1 km", ": 1 NM"},  // climbing counts the same
        {500, 0, "Glidedistance = inf km", ": inf NM"},  // level flight
        {0, 0, "Glidedistance = -void- km", ": -void- NM"},  // undefined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.km);
        vessel().altitude = c.altitude;
        vessel().horizonAirspeed = {0.0, c.vsi, 100.0};
        redraw();
        // textAt returns an optional, so a missing text has to stop the test before it is read.
        ASSERT_TRUE(textAt(0, 27));
        EXPECT_EQ(textAt(0, 27)->text, c.km);
        EXPECT_EQ(textAt(25, 27)->text, c.nm);
    }
}

}  // namespace
}  // namespace kst::test
