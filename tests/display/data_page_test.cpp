/*
 * Redraws the data page on a scripted host and checks its rows of text and their colours, then the
 * bounds at which a wording, a unit or a colour changes. A test starts from the fixture's steady
 * flight, changes fields of the vessel, the base list or the shared autopilot record, and calls
 * redraw(). The text and colour lookups read the calls recorded by the last redraw, so a changed
 * field shows up only after another redraw. The last two tests flip the page switch themselves, to
 * compare how the status page and the data page word the same time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/text_grid.h"
#include "display_fixture.h"

namespace kst::test {
namespace {

class DataPageTest : public DisplayTest {
public:
    void SetUp() override {
        DisplayTest::SetUp();
        // Must follow the base setup: reset() goes back to the load state, in which the status
        // page is showing.
        showDataPage();
    }
    std::string textOf(int column, int row) {
        const std::optional<Drawn> d = textAt(column, row);
        return d ? d->text : "<none>";
    }
    // Empty if no text starts at the cell, and also if no colour had been set before the text was
    // drawn.
    std::optional<host::Colour> colourOf(int column, int row) {
        const std::optional<Drawn> d = textAt(column, row);
        return d ? d->colour : std::nullopt;
    }
};

TEST_F(DataPageTest, SteadyFlight) {
    // The figures follow from the fixture: 100 m/s is 194 kts, 500 m is 1640 ft, 50 km at 100 m/s
    // is 500 s or 8 minutes, and 1000 units of fuel at 1 per second last 16.7 minutes, shown as
    // 17. channel2 reads 0 because the page shows the receiver as it was before this redraw tuned
    // it to 40.
    const std::vector<std::string> expected = {
        "APmasterOnOff 0",
        "194 kts TAS  !!!! CHECK GEAR UP !!!!",
        "1640 Alt feet",
        "0 kts TAS sideways",
        "194 kts TAS for- and backwards",
        "APpreset 2",
        "basecount  1  : channel1 40",
        "baseticker  1 : channel2 0",
        "basename Default",
        "basepadcount 1",
        "padticker 1 :  padILSfreq 110.00",
        "padstatus 0",
        "Gliderate 0.0100 m/s",
        "chaseGS 6.8000 flightdirector",
        "Glidedistance = 10 km    : 5 NM",
        "Dist to base  = 50 km    : 27 NM",
        "vsi = -5 m/s",
        "vsi = -984 fpm",
        "cutoff time = 8.23 minutes",
        "landingclearance = 0",
        "ETA = 8 minutes",
        "apoapsisALT 29.0000 KM AGL",
        "periapsisALT 0.0000 meters",
        "speedcheck 10000.00",
        "Speedbrake 0",
        "ang_vel.y 0.0000",
        "YawSlipAngle = center 0.000 deg",
        "bearing 90.0000",
        "Totalfuelflowrate = 1.0000",
        "Time to empty = 17 minutes",
    };
    EXPECT_EQ(redraw(), expected);
}

// Each line's colour, the "(same)" lines keeping the colour of the line before.
TEST_F(DataPageTest, LineColours) {
    redraw();
    struct Line {
        int column, row;
        host::Colour colour;
    };
    // Rows made of two texts have a second entry at the column where the second text starts, such
    // as 16 for the channels and 25 for the distances in NM.
    const Line lines[] = {
        {0, 0, kGreen},   {0, 1, kGreen},   {13, 1, kRed},    {0, 2, kGreen},   {0, 3, kCyan},
        {0, 4, kCyan},    {0, 5, kAmber},   {0, 6, kGreen},   {0, 7, kGreen},   {0, 8, kGrey},
        {0, 9, kGreen},   {0, 10, kGreen},  {15, 10, kGrey},  {16, 6, kGrey},   {16, 7, kGrey},
        {0, 11, kGreen},  {0, 12, kGreen},  {0, 13, kGreen},  {0, 14, kSilver}, {25, 14, kSilver},
        {0, 15, kSilver}, {25, 15, kSilver}, {0, 16, kGreen}, {0, 17, kGreen},  {0, 18, kGreen},
        {0, 19, kGreen},  {0, 20, kGreen},  {0, 21, kGreen},  {0, 22, kGreen},  {0, 23, kGreen},
        {0, 24, kGreen},  {0, 25, kGreen},  {0, 26, kGreen},  {0, 27, kSilver}, {0, 28, kGreen},
        {0, 29, kGreen},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(colourOf(line.column, line.row), line.colour) << line.column << "," << line.row;
    }
}

TEST_F(DataPageTest, WarningColoursFollowTheirValues) {
    autopilot.APmasterOnOff = 1;
    autopilot.landingclearance = 1;
    host.bases[0].pads[0].status = 3;
    host.bases[0].pads[0].nav->channel = 0;
    vessel().navRecv = 12;
    redraw();
    EXPECT_EQ(colourOf(0, 0), kDarkRed);
    EXPECT_EQ(textOf(0, 0), "APmasterOnOff 1");
    EXPECT_EQ(colourOf(0, 11), kRed);
    EXPECT_EQ(textOf(0, 11), "padstatus 3");
    EXPECT_EQ(colourOf(0, 19), kRed);
    // Both channel lines go red with the pad's channel 0, the receiver's line included.
    EXPECT_EQ(colourOf(16, 6), kRed);
    EXPECT_EQ(colourOf(16, 7), kRed);
    // The redraw also tunes the receiver to the pad's channel 0, but the page shows the 12 found
    // before that. A second redraw would no longer show 12.
    EXPECT_EQ(textOf(16, 7), "channel2 12");
    EXPECT_EQ(colourOf(0, 12), kGreen) << "the next colour is selected again";
}

TEST_F(DataPageTest, GearLineKnowsOnlyAltitudeAndGroundSpeed) {
    struct Case {
        double altitude, groundSpeed;
        const char* text;
        host::Colour colour;
    };
    // Both bounds belong to the lower side: 1000 m still gives a warning and 25 m/s still asks for
    // gear down. Above 1000 m an empty text is still drawn, in green, so the cell is found and
    // compares equal to "".
    const Case cases[] = {
        {1000.0, 25.0, "!!! CHECK GEAR DOWN !!!", kAmber},
        {1000.0, 25.01, "!!!! CHECK GEAR UP !!!!", kRed},
        {1000.01, 0.0, "", kGreen},
        {0.0, 0.0, "!!! CHECK GEAR DOWN !!!", kAmber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With the master switch on and the cruise mode set, unlike in the fixture, the line must
        // still depend on the two figures alone.
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = kCruise;
        vessel().altitude = c.altitude;
        setGroundSpeed(c.groundSpeed);
        redraw();
        EXPECT_EQ(textOf(13, 1), c.text);
        EXPECT_EQ(colourOf(13, 1), c.colour);
    }
}

TEST_F(DataPageTest, SlipLineSidesBeyondFiveDegrees) {
    // Five degrees has no exact radian value, so the helper steps through neighbouring doubles
    // until the product is exactly 5.0. It gives up after 64 steps, hence the assertion.
    const double five = inputGiving(5.0, kDegPerRad);
    ASSERT_EQ(five * kDegPerRad, 5.0);
    struct Case {
        double slipRad;
        const char* prefix;
        host::Colour colour;
    };
    // The outer cases lie one double further out and still print 5.000, so just the side word and
    // the colour tell them from the centre.
    const Case cases[] = {
        {five, "YawSlipAngle = center 5.000 deg", kGreen},
        {-five, "YawSlipAngle = center -5.000 deg", kGreen},
        {std::nextafter(five, 1.0), "YawSlipAngle =  right 5.000 deg", kDarkGreen},
        {std::nextafter(-five, -1.0), "YawSlipAngle =   left -5.000 deg", kDarkGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        vessel().slip = c.slipRad;
        redraw();
        EXPECT_EQ(textOf(0, 26), c.prefix);
        EXPECT_EQ(colourOf(0, 26), c.colour);
    }
}

// The x component is the sideways speed and z the one along the nose. 10 m/s is 19.4 kts and -20
// m/s is -38.9 kts, so the expected 19 and -39 also show rounding to the nearest knot.
TEST_F(DataPageTest, AirspeedComponentsInKnots) {
    vessel().horizonAirspeed = {10.0, 0.0, -20.0};
    redraw();
    EXPECT_EQ(textOf(0, 3), "19 kts TAS sideways");
    EXPECT_EQ(textOf(0, 4), "-39 kts TAS for- and backwards");
}

// The two pages word the ETA and the fuel time alike up to an hour; beyond it the status page
// gives up on the ETA past ten hours and the data page does not.
TEST_F(DisplayTest, EtaTextsOnBothPages) {
    struct Case {
        double etaSeconds;
        const char* status;
        const char* data;
    };
    // The unit is chosen before rounding: 3599 s is still in minutes, and its 59.98 prints as 60.
    const Case cases[] = {
        {59, "ETA = 59 seconds", "ETA = 59 seconds"},
        {60, "ETA = 1 minutes", "ETA = 1 minutes"},
        {3599, "ETA = 60 minutes", "ETA = 60 minutes"},
        {3600, "ETA = 1 hours", "ETA = 1 hours"},
        {36000, "ETA = 10 hours", "ETA = 10 hours"},
        {36001, "ETA = -void-", "ETA = 10 hours"},
        {360000, "ETA = -void-", "ETA = 100 hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.etaSeconds);
        // At 100 m/s, a distance of 100 m per second of ETA gives the wanted time, such as 5900 m
        // for 59 s.
        setDistance(c.etaSeconds * 100);
        setGroundSpeed(100);
        autopilot.dataPageOn = 0;
        redraw();
        EXPECT_EQ(textAt(0, 25)->text, c.status);
        autopilot.dataPageOn = 1;
        redraw();
        EXPECT_EQ(textAt(0, 20)->text, c.data);
    }
    // The last case left the distance at 36,000 km, so dividing by zero speed gives infinity
    // rather than the NaN of 0/0.
    setGroundSpeed(0);  // standing still away from the base
    autopilot.dataPageOn = 0;
    redraw();
    EXPECT_EQ(textAt(0, 25)->text, "ETA = -void-");
    autopilot.dataPageOn = 1;
    redraw();
    EXPECT_EQ(textAt(0, 20)->text, "ETA = inf hours");
    EXPECT_EQ(textAt(0, 18)->text, "cutoff time = inf minutes");
}

TEST_F(DisplayTest, FuelTimeTextsOnBothPages) {
    struct Case {
        double seconds;
        const char* text;  // the status page adds "FUEL: " in front
    };
    // 215999 s is one second short of 60 hours and still prints in hours, while 259200 s is 3
    // times 86400 and prints in days.
    const Case cases[] = {
        {59, "Time to empty = 59 seconds"},
        {60, "Time to empty = 1 minutes"},
        {3599, "Time to empty = 60 minutes"},
        {3600, "Time to empty = 1 hours"},
        {215999, "Time to empty = 60 hours"},
        {259200, "Time to empty = 3 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        setTimeToEmpty(c.seconds);
        autopilot.dataPageOn = 0;
        redraw();
        EXPECT_EQ(textAt(0, 29)->text, std::string("FUEL: ") + c.text);
        autopilot.dataPageOn = 1;
        redraw();
        EXPECT_EQ(textAt(0, 29)->text, c.text);
    }
    // The 259200 units of fuel from the last case remain, so the quotient is infinite and falls to
    // the largest unit, days.
    vessel().flowrate = 0;  // fuel aboard, nothing flowing
    autopilot.dataPageOn = 0;
    redraw();
    EXPECT_EQ(textAt(0, 29)->text, "FUEL: Time to empty = inf days");
}

}  // namespace
}  // namespace kst::test
