// What every redraw does before and around its page: receiver tuning, cabin loop, cell size,
// the lookups of the selected base and pad, and the vessel whose figures it shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "display/redraw.h"
#include "display/text_grid.h"
#include "display_fixture.h"
#include "grid_surface.h"
#include "plugin/keys.h"
#include "sound/cues.h"

namespace kst::test {
namespace {

using PrologueTest = DisplayTest;

// Returns the receiver index and channel of each recorded tuning call, in order, and checks on the
// way that the call went to V1. An empty result means that nothing was tuned since the calls were
// last cleared.
std::vector<std::vector<int>> tunings(const replay::ScriptHost& host) {
    std::vector<std::vector<int>> found;
    for (const replay::Call& call : host.callsNamed("SetNavRecv")) {
        EXPECT_EQ(call.vessel, "V1");
        found.push_back({std::get<int>(call.args.at(0)), std::get<int>(call.args.at(1))});
    }
    return found;
}

TEST_F(PrologueTest, TunesTheReceiverAbove150MetresAndWithin100Kilometres) {
    struct Case {
        double altitude, distance;
        bool tunes;
    };
    // Both bounds are exclusive: exactly 150 m and exactly 100 km leave the receiver alone.
    const Case cases[] = {
        {150.0, 50000.0, false},
        {150.01, 50000.0, true},
        {500.0, 99999.99, true},
        {500.0, 100000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.altitude) + " m, " + std::to_string(c.distance) + " m");
        for (int page : {0, 1}) {
            // Clearing here limits the count to one redraw. The data page is expected to make the
            // call again although the status page has just tuned the same channel, so the redraw
            // doesn't skip a receiver that is already set.
            host.clearCalls();
            autopilot.dataPageOn = page;
            vessel().altitude = c.altitude;
            setDistance(c.distance);
            redraw();
            const std::vector<std::vector<int>> expected =
                c.tunes ? std::vector<std::vector<int>>{{0, 40}} : std::vector<std::vector<int>>{};
            EXPECT_EQ(tunings(host), expected) << "page " << page;
        }
    }
}

TEST_F(PrologueTest, PadWithoutTransmitterTunesToZeroAndShowsTheReceiverAsItWas) {
    // A pad without a transmitter reads as frequency 0.00 and channel 0, and that 0 is sent to the
    // receiver like any other channel.
    host.bases[0].pads[0].nav.reset();
    vessel().navRecv = 7;
    std::vector<std::string> screen = redraw();
    EXPECT_EQ(tunings(host), (std::vector<std::vector<int>>{{0, 0}}));
    EXPECT_EQ(screen.at(24), "Pad #1 :       Pad ILS freq: 0.00");
    EXPECT_EQ(screen.at(25), "ETA = 8 minutes  Pad ILS ch: 0");
    EXPECT_EQ(screen.at(26), "Bearing 90        Rx ILS ch: 7");
    // The first redraw read the receiver before tuning it and so showed 7; the 0 it set becomes
    // visible one redraw later.
    screen = redraw();
    EXPECT_EQ(screen.at(26), "Bearing 90        Rx ILS ch: 0");
}

TEST_F(PrologueTest, CabinLoopFollowsTheSwitchOnEveryRedrawOfEitherPage) {
    autopilot.cabinOn = 1;
    redraw();
    showDataPage();
    redraw();
    // The play call is repeated by every redraw while the switch is on, one here from each page.
    // Counting by slot leaves out the sounds of other slots.
    EXPECT_EQ(playsOf(kSlotCabinLoop), 2);
    for (const auto& play : plays()) {
        if (play.at(0) == kSlotCabinLoop) {
            EXPECT_EQ(play, (std::vector<int>{kSlotCabinLoop, 1, 160, 22050}));
        }
    }
    EXPECT_TRUE(stops().empty());
    // Without this the two earlier play calls would still be counted in the check for none at the
    // end.
    host.clearCalls();
    autopilot.cabinOn = 0;
    redraw();
    autopilot.dataPageOn = 0;
    redraw();
    // Stopping is repeated as well: one stop call per redraw while the switch is off, not just one
    // at the change.
    EXPECT_EQ(stops(), (std::vector<std::vector<int>>(2, {kSlotCabinLoop})));
    EXPECT_EQ(playsOf(kSlotCabinLoop), 0);
}

// The redraw writes the cell size into the instance's own fields before the grid takes it.
TEST_F(PrologueTest, BothPagesSetTheCellSizeOnTheInstance) {
    // A minimal display that runs the redraw on an instance the test holds, so its cell size
    // fields can be read afterwards.
    struct BareMfd final : host::Mfd {
        using host::Mfd::Mfd;
        // The qualified name is needed: inside this local struct a plain redraw would find the
        // fixture's method of that name.
        void update(host::Surface& surface) override { kst::redraw(*this, surface); }
    };
    for (int page : {0, 1}) {
        autopilot.dataPageOn = page;
        BareMfd mfd(256, 256, host.focusVessel());
        GridSurface surface;
        // Zeroed so that the 9 checked below must come from this redraw and not from an earlier
        // page or test.
        cellWidth = 0;
        mfd.update(surface);
        EXPECT_EQ(mfd.cellWidth, 9);
        EXPECT_EQ(mfd.cellHeight, 11);
        EXPECT_EQ(cellWidth, 9);
        EXPECT_EQ(cellHeight, 11);
        // The surface is new for each page, so entry 0 is the first call of this redraw: the
        // alignment is set before any text is placed.
        EXPECT_EQ(surface.log.at(0), "align");
    }
}

// Base and pad are looked up by index only inside the host's lists.
TEST_F(PrologueTest, MissingBaseOrPadIsNeverAskedFor) {
    struct Case {
        const char* name;
        std::vector<replay::ScriptBase> bases;
        int baseticker, padticker;
        const char* dataBaseCount;
        const char* dataPadCount;
    };
    // The selections count from 0. In the last case the list does hold a base with a pad, but base
    // 3 doesn't exist, so its pad count must read 0 and not the 1 of the base that is there.
    const Case cases[] = {
        {"no bases", {}, 0, 0, "basecount  0  :", "basepadcount 0"},
        {"base without pads", {{"Bare", {}}}, 0, 0, "basecount  1  :", "basepadcount 0"},
        {"selection beyond the list", {{"Only", {replay::ScriptPad{}}}}, 3, 2, "basecount  1  :",
         "basepadcount 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the status page, which the previous case left switched off, and must come
        // before the bases are replaced because it restores the default base.
        reset();
        host.bases = c.bases;
        autopilot.baseticker = c.baseticker;
        autopilot.padticker = c.padticker;
        const std::vector<std::string> status = redraw();
        EXPECT_THAT(status, ::testing::Contains("Pad not available"));
        EXPECT_THAT(status, ::testing::Contains("Pad ILS not available - No autoland"));
        showDataPage();
        const std::vector<std::string> data = redraw();
        // The first 15 characters end at the colon, which leaves the channel text in the same row
        // out of the comparison.
        EXPECT_EQ(data.at(6).substr(0, 15), c.dataBaseCount);
        EXPECT_EQ(data.at(9), c.dataPadCount);
        EXPECT_EQ(data.at(11), "padstatus -1");
        // The scripted host notes improper calls here. The message is evaluated only when the
        // check fails, so front() is never called on an empty list.
        EXPECT_TRUE(host.misuse.empty()) << host.misuse.front();
    }
}

TEST_F(PrologueTest, BaseNameThatFillsTheHostsBufferIsCutToFit) {
    // The last letter gives way to the terminator, so 19 characters show; the 19-letter name below
    // is the longest that appears whole.
    host.bases[0].name = "ABCDEFGHIJKLMNOPQRST";  // 20 bytes: the host adds no terminator
    EXPECT_EQ(redraw().at(23), "Target basename: ABCDEFGHIJKLMNOPQRS");
    host.bases[0].name = "ABCDEFGHIJKLMNOPQRS";
    showDataPage();
    EXPECT_EQ(redraw().at(8), "basename ABCDEFGHIJKLMNOPQRS");
}

TEST_F(PrologueTest, NonFiniteAndHugeFiguresNeverBreakThePage) {
    const double inf = std::numeric_limits<double>::infinity();
    replay::ScriptVessel& v = vessel();
    v.altitude = std::nan("");
    v.airspeed = inf;
    v.horizonAirspeed = {-inf, std::nan(""), 1e300};
    v.relPos = {1e300, 0, 0};
    v.apDist = 1e300;
    v.peDist = -1e300;
    v.slip = inf;
    v.angularVel = {0, std::nan(""), 0};
    v.surfaces[kSpeedBrake] = 1e300;
    for (int page : {0, 1}) {
        autopilot.dataPageOn = page;
        redraw();
        for (const Drawn& d : drawn()) {
            EXPECT_LE(d.text.size(), 251u) << d.text.substr(0, 40);
            // Accepts printable ASCII only. A byte from 0x80 up fails whether char is signed or
            // not, as a negative value or as one above 0x7E.
            for (char ch : d.text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << d.text.substr(0, 40);
        }
    }
    // The apoapsis height of 1e297 km is cut at the buffer's end.
    const std::optional<Drawn> apoapsis = textAt(0, 21);
    // The loop ended on the data page, so row 21 holds the apoapsis. Its number alone has 298
    // digits, more than the 251 characters that are kept.
    ASSERT_TRUE(apoapsis);
    EXPECT_EQ(apoapsis->text.size(), 251u);
    EXPECT_EQ(apoapsis->text.rfind("apoapsisALT 1000000000", 0), 0u);
}

// Each display asks its own vessel; heading and position come from the focus vessel.
TEST_F(PrologueTest, TwoDisplaysShowTheirOwnVesselsAndFollowTheSharedPageSwitch) {
    replay::ScriptVessel& second = host.vessel("V2");
    second = vessel();
    // The copy above also took over the name V1, which has to be put right before a display is
    // opened on V2.
    second.name = "V2";
    second.altitude = 2000.0;
    second.equPos = {0.01, 0.0, 6371010.0};  // would put the pad due west
    ASSERT_TRUE(host.open(2, "V2"));

    EXPECT_EQ(host.redraw(1).at(22), "AP/OFF  194 kts TAS    1640 Alt feet");
    std::vector<std::string> screen = host.redraw(2);
    EXPECT_EQ(screen.at(22), "AP/OFF  194 kts TAS    6562 Alt feet");
    // V2's own position would give a bearing near 270; 90 shows that the position was taken from
    // V1.
    EXPECT_EQ(screen.at(26).substr(0, 10), "Bearing 90");

    EXPECT_TRUE(host.key(2, key::D));
    screen = host.redraw(2);
    EXPECT_EQ(screen.at(0), "APmasterOnOff 0");
    EXPECT_EQ(screen.at(2), "6562 Alt feet");
    EXPECT_EQ(screen.at(27), "bearing 90.0000");
    // The page switch belongs to the shared record, so display 1 turns too.
    screen = host.redraw(1);
    EXPECT_EQ(screen.at(0), "APmasterOnOff 0");
    EXPECT_EQ(screen.at(2), "1640 Alt feet");

    // The same key on the other display turns the page back, and both displays are checked to show
    // the status page again.
    EXPECT_TRUE(host.key(1, key::D));
    EXPECT_EQ(host.redraw(2).at(2), "-------------------------------------");
    EXPECT_EQ(host.redraw(1).at(22), "AP/OFF  194 kts TAS    1640 Alt feet");
}

TEST_F(PrologueTest, RedrawWithoutFocusVesselStillDraws) {
    host.clearFocus();
    const std::vector<std::string> screen = redraw();
    ASSERT_GE(screen.size(), 30u);
    // These figures come from the vessel the display was opened on in reset(), so they survive the
    // loss of focus. The bearing, which needs the focus vessel, is left unchecked.
    EXPECT_EQ(screen.at(22), "AP/OFF  194 kts TAS    1640 Alt feet");
    EXPECT_TRUE(host.misuse.empty());
}

}  // namespace
}  // namespace kst::test
