// Hover height control: hover hold and cleared descent bands in both variants, the two
// announcement hooks and the touchdown at the end of a cleared descent.
#include "case_name.h"
#include "guidance/hover_height.h"

#include "guidance/driver.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Calls the hover height control directly, without a host step, and checks the hover level,
// hold-altitude switches, sounds and mode change that follow. Height, sink rate and variant are
// arguments of the helper, while landing clearance, announcement stage and navigation modes are
// state that tests set beforehand. Without clearance the control holds a height; with it the
// vessel descends by gains on the sink rate until ground contact. State carries over between runs
// in one test, so hold altitude is put back where a run may have changed it.
class HoverHeightTest : public ModeTest {
protected:
    // One run of the control alone, as the last step of a hover-phase frame, at `altitude`
    // above the ground.
    void control(double altitude, double vsi, HoverVariant variant) {
        // The vessel's altitude includes the elevation: 199.5 m above ground at 1000 m becomes
        // 1199.5.
        v.altitude = altitude + v.elevation;
        host.clearCalls();
        hoverHeightControl(*host.focusVessel(), vsi, variant);
    }
};

struct HoldCase {
    double altitude;
    bool holdAltitudeOn;
    std::optional<double> hover;  // with vsi -10
    std::vector<std::string> navmodes;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.altitude << " m, hold " << c.holdAltitudeOn;
}

class HoverHold : public HoverHeightTest, public ::testing::WithParamInterface<HoldCase> {};

// Above 1000 m the level is the sink less 49, so 10 - 49 = -39. From there down to just above 220
// m it is 1, sent only while hold altitude is off. Below 200 m hold altitude is switched on with
// the present height above the ground as its target, unless it is already on.
TEST_P(HoverHold, BandsWithoutClearance) {
    const HoldCase c = GetParam();
    v.elevation = 1000.0;  // upland: every band is a height above the ground
    v.navmodes[kHoldAltitude] = c.holdAltitudeOn;
    for (HoverVariant variant : {HoverVariant::Approach, HoverVariant::PadLanding}) {
        control(c.altitude, -10.0, variant);
        EXPECT_EQ(lastHover(), c.hover);
        EXPECT_EQ(navmodeSwitches(), c.navmodes);
        // The first run may have switched hold altitude; the second variant must start from the
        // same state.
        v.navmodes[kHoldAltitude] = c.holdAltitudeOn;
    }
}

// The first two rows expect the release above 1000 m whether hold altitude was on or off, so there
// the control does not ask first.
INSTANTIATE_TEST_SUITE_P(Bounds, HoverHold,
                         ::testing::Values(HoldCase{1000.5, true, -39.0, {"-7"}},
                                           HoldCase{1000.5, false, -39.0, {"-7"}},
                                           HoldCase{1000.0, false, 1.0, {}},
                                           HoldCase{1000.0, true, std::nullopt, {}},
                                           HoldCase{220.5, false, 1.0, {}},
                                           HoldCase{220.0, false, std::nullopt, {}},
                                           HoldCase{200.0, false, std::nullopt, {}},
                                           HoldCase{199.5, false, std::nullopt, {"+7", "=199.5"}},
                                           HoldCase{199.5, true, std::nullopt, {}}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m", info.param.holdAltitudeOn ? "hold on" : "hold off");
    });

// Sink less 49 without a clamp: 0 - 49 = -49 and 60 - 49 = 11.
TEST_F(HoverHeightTest, HoverHoldSendsItsFormulasUnlimited) {
    control(1500.0, 0.0, HoverVariant::Approach);
    EXPECT_EQ(lastHover(), -49.0);
    control(1500.0, -60.0, HoverVariant::Approach);
    EXPECT_EQ(lastHover(), 11.0);
}

// No clearance is set here, so ground contact alone must leave the mode as it is.
TEST_F(HoverHeightTest, HoverHoldNeverEndsTheFlightOnTheGround) {
    v.groundContact = true;
    autopilot.APpreset = kPadLanding;
    control(0.0, 0.0, HoverVariant::PadLanding);
    EXPECT_EQ(autopilot.APpreset, kPadLanding);
    EXPECT_FALSE(lastHover());
}

struct ClearedCase {
    double altitude;
    double approachGain;  // hover level = gain x -vsi
    double padGain;
};

class ClearedDescent : public HoverHeightTest, public ::testing::WithParamInterface<ClearedCase> {};

// A bound belongs to the band beneath it, so 180.0 already has the gain 1/5. The exception is 4.0,
// which keeps gain 1: only below it does the pad landing variant double the gain, turning a sink
// of 3 into 6 instead of 3.
TEST_P(ClearedDescent, GainOnTheSinkRateByBand) {
    const ClearedCase c = GetParam();
    autopilot.landingclearance = 1;
    control(c.altitude, -3.0, HoverVariant::Approach);
    EXPECT_DOUBLE_EQ(lastHover().value(), c.approachGain * 3.0);
    control(c.altitude, -3.0, HoverVariant::PadLanding);
    EXPECT_DOUBLE_EQ(lastHover().value(), c.padGain * 3.0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ClearedDescent,
                         ::testing::Values(ClearedCase{190.5, 1.0, 1.0},
                                           ClearedCase{190.0, 1.0 / 3, 1.0 / 3},
                                           ClearedCase{180.5, 1.0 / 3, 1.0 / 3},
                                           ClearedCase{180.0, 1.0 / 5, 1.0 / 5},
                                           ClearedCase{20.5, 1.0 / 5, 1.0 / 5},
                                           ClearedCase{20.0, 1.0 / 3, 1.0 / 3},
                                           ClearedCase{10.5, 1.0 / 3, 1.0 / 3},
                                           ClearedCase{10.0, 1.0, 1.0},
                                           ClearedCase{4.0, 1.0, 1.0},
                                           ClearedCase{3.9, 1.0, 2.0},
                                           ClearedCase{0.0, 1.0, 2.0}),
    [](const auto& info) {
        return caseName("at", info.param.altitude, "m");
    });

TEST_F(HoverHeightTest, ClearedDescentReleasesHoldAltitudeOnlyBetweenTwentyAndOneEighty) {
    autopilot.landingclearance = 1;
    for (double altitude : {185.0, 180.0, 21.0, 20.0}) {
        // Switched on again for each height, since a run inside the band turns it off.
        v.navmodes[kHoldAltitude] = true;
        control(altitude, -3.0, HoverVariant::Approach);
        const bool released = altitude <= 180.0 && altitude > 20.0;
        EXPECT_EQ(navmodeSwitches(), released ? std::vector<std::string>{"-7"}
                                              : std::vector<std::string>{})
            << altitude;
    }
    v.navmodes[kHoldAltitude] = false;
    control(100.0, -3.0, HoverVariant::Approach);
    EXPECT_TRUE(navmodeSwitches().empty());  // asked first
}

TEST_F(HoverHeightTest, GroundContactEndsTheClearedDescentByVariant) {
    autopilot.landingclearance = 1;
    v.groundContact = true;
    v.navmodes = {{kHoldAltitude, true}, {kHorizonLevel, true}};
    autopilot.APpreset = kPadApproach;
    control(0.5, -0.5, HoverVariant::Approach);
    EXPECT_EQ(autopilot.APpreset, kDisengage);
    // The descent level, 1 x 0.5, goes out before the cut, so the last level given is 0.
    EXPECT_EQ(levels("SetThrusterGroupLevel", kHoverGroup), (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(navmodeSwitches(), (std::vector<std::string>{"-7", "-2"}));

    // The preset is still kDisengage from the run above, so the variant argument alone selects
    // kTouchdown.
    control(0.5, -0.5, HoverVariant::PadLanding);
    EXPECT_EQ(autopilot.APpreset, kTouchdown);
    EXPECT_EQ(lastHover(), 0.0);
}

TEST_F(HoverHeightTest, ChimeHookAboveOneNinetyInThePadLandingVariantOnly) {
    autopilot.landingclearance = 1;
    autopilot.stewardessOn = 0;  // the hooks do not ask
    autopilot.announceStage = 8;
    control(195.0, -1.0, HoverVariant::Approach);
    EXPECT_TRUE(played().empty());
    control(190.0, -1.0, HoverVariant::PadLanding);
    EXPECT_TRUE(played().empty());
    // Comes after the silent runs because the chime moves the stage on from 8.
    control(195.0, -1.0, HoverVariant::PadLanding);
    EXPECT_EQ(played(), std::vector<int>{9});
    EXPECT_EQ(autopilot.announceStage, 9);
}

TEST_F(HoverHeightTest, LastAnnouncementHookComesBeforeHoldAltitudeIsReleased) {
    autopilot.landingclearance = 1;
    autopilot.announceStage = 9;
    v.navmodes[kHoldAltitude] = true;
    control(185.0, -1.0, HoverVariant::PadLanding);
    EXPECT_TRUE(played().empty());
    control(100.0, -1.0, HoverVariant::Approach);
    EXPECT_TRUE(played().empty());

    // The approach run at 100 m released hold altitude; it must be on again for a release to be
    // recorded.
    v.navmodes[kHoldAltitude] = true;
    control(180.0, -1.0, HoverVariant::PadLanding);
    EXPECT_EQ(played(), std::vector<int>{7});
    EXPECT_EQ(autopilot.announceStage, 0);
    const int play = indexOf("PlayVesselWaveOBSound");
    const int release = indexOf("DeactivateNavmode");
    const int hover = indexOf("SetThrusterGroupLevel");
    // A missing call has index -1. The sound is known to be present from the check above, so a
    // missing release or hover level fails these comparisons.
    EXPECT_LT(play, release);
    EXPECT_LT(release, hover);
}

TEST_F(HoverHeightTest, LastAnnouncementNotBelowTwentyMetres) {
    autopilot.landingclearance = 1;
    autopilot.announceStage = 9;
    control(20.0, -1.0, HoverVariant::PadLanding);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 9);
}

}  // namespace
}  // namespace kst::testing
