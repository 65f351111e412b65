// The simulated host's scenario calls, as `kst fly --scenario` and `--save-at` use them: the
// module's block and the display's lines saved in one session and loaded into a fresh module
// bring back the record, and the first frame the navigation modes the flight had on.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/simulation.h"

namespace kst::sim {
namespace {

constexpr unsigned kKeyG = 0x22, kKeyP = 0x19, kKeySpace = 0x39, kKeyB = 0x30, kKeyD = 0x20;
constexpr int kCanaveral = 1;

std::unique_ptr<Simulation> onCanaveralPad0() {
    SimulationConfig config;
    const Pad& start = config.bases[kCanaveral].pads[0];
    config.start.longitude = start.longitude;
    config.start.latitude = start.latitude;
    auto sim = std::make_unique<Simulation>(config);
    EXPECT_TRUE(sim->host().openDisplay(0, kKeyG));
    return sim;
}

std::vector<std::string> withEnd(std::vector<std::string> lines, const char* end) {
    lines.emplace_back(end);
    return lines;
}

TEST(ScenarioCalls, AHopSavedInTheHoverResumesInAFreshModuleWithItsHoldTarget) {
    std::vector<std::string> block, page;
    AutopilotState saved{};
    double holdTarget_m = 0.0;
    {
        auto sim = onCanaveralPad0();
        sim->host().pressKey(0, kKeyB);
        for (int i = 0; i < 3; ++i) sim->host().pressKey(0, kKeyP);
        sim->host().pressKey(0, kKeyD);
        sim->host().pressKey(0, kKeySpace);
        // On to the pad approach, with hold altitude holding the hover.
        for (long frame = 0; frame < 60L * 600; ++frame) {
            sim->frame();
            if (sim->plugin()->state()->APpreset == kPadApproach && sim->vessel().navmodeActive(kHoldAltitude)) break;
        }
        ASSERT_GT(sim->time(), 10.0) << "airborne, not still on the pad";
        ASSERT_TRUE(sim->vessel().navModes().holdAboveGround);
        holdTarget_m = sim->vessel().navModes().holdAltitude_m;
        block = sim->saveModuleBlock();
        page = sim->host().saveDisplayLines(0);
        saved = *sim->plugin()->state();
        EXPECT_TRUE(sim->host().logLines().empty());
    }
    ASSERT_EQ(saved.APpreset, kPadApproach);
    EXPECT_EQ(page, std::vector<std::string>{"  PAGE DATA"});

    auto sim = onCanaveralPad0();  // the module loaded afresh, the display on the status page
    sim->loadModuleBlock(withEnd(block, "END"));
    sim->host().loadDisplayLines(0, withEnd(page, "END_MFD"));
    EXPECT_TRUE(sim->host().logLines().empty());
    const AutopilotState& loaded = *sim->plugin()->state();
    EXPECT_EQ(loaded.APmasterOnOff, 1);
    EXPECT_EQ(loaded.APpreset, kPadApproach);
    EXPECT_EQ(loaded.baseticker, saved.baseticker);
    EXPECT_EQ(loaded.padticker, 3);
    EXPECT_EQ(loaded.dataPageOn, 1);
    EXPECT_EQ(loaded.announceStage, saved.announceStage);
    EXPECT_EQ(loaded.stewardessOn, saved.stewardessOn);
    EXPECT_FALSE(sim->vessel().navmodeActive(kHoldAltitude)) << "the host keeps no navigation mode";
    sim->frame();
    ASSERT_TRUE(sim->vessel().navmodeActive(kHoldAltitude));
    EXPECT_TRUE(sim->vessel().navModes().holdAboveGround);
    EXPECT_EQ(sim->vessel().navModes().holdAltitude_m, holdTarget_m);
}

TEST(ScenarioCalls, ABlockNamingABaseTheHostLacksIsLoggedOnce) {
    auto sim = onCanaveralPad0();
    sim->loadModuleBlock({"  VERSION 1", "  baseName Atlantis", "  pad 1", "END"});
    ASSERT_EQ(sim->host().logLines().size(), 1u);
    EXPECT_NE(sim->host().logLines()[0].find("baseName: no base \"Atlantis\""), std::string::npos);
    EXPECT_EQ(sim->plugin()->state()->APmasterOnOff, 0);
}

}  // namespace
}  // namespace kst::sim
