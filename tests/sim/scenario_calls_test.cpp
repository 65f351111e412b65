// The simulated host's scenario calls, as `kst fly --scenario` and `--save-at` use them: the
// module's block and the display's lines saved in one session and loaded into a fresh module
// bring back the record, and the first frame the navigation modes the flight had on.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/earth.h"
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

namespace kst::sim {
namespace {

constexpr int kHabana = 4;

// The pilot of a whole trip: opens the covers, works the gear as the status page asks.
void gearPilot(void* context, int, const TextSurface& page) {
    auto* vessel = static_cast<SimVessel*>(context);
    const std::string text = page.text();
    if (text.find("CHECK GEAR UP") != std::string::npos) vessel->setGearLever(false);
    if (text.find("CHECK GEAR DOWN") != std::string::npos) vessel->setGearLever(true);
}

struct Touchdown {
    bool landed = false;
    double time_s = 0.0;
    Vector3d fixed_m = Vector3d::Zero();
    double sink_mps = 0.0;
    int modeAtRestart = -1;
    std::vector<std::pair<double, int>> announcements;  // time and slot of each played
};

constexpr int kFirstAnnouncementSlot = 3, kLastAnnouncementSlot = 9;  // the cabin crew's and the chime

std::vector<std::pair<double, int>> announcementsPlayed() {
    std::vector<std::pair<double, int>> played;
    const SoundAddon& addon = SoundAddon::instance();
    for (int i = 0; i < addon.eventCount(); ++i) {
        const SoundEvent& e = addon.events()[i];
        if (e.kind == 1 && e.slot >= kFirstAnnouncementSlot && e.slot <= kLastAnnouncementSlot) {
            played.emplace_back(e.simTime, e.slot);
        }
    }
    return played;
}

std::vector<int> slotsFrom(const std::vector<std::pair<double, int>>& played, double from_s) {
    std::vector<int> slots;
    for (const auto& [time_s, slot] : played) {
        if (time_s >= from_s) slots.push_back(slot);
    }
    return slots;
}

// Cape Canaveral pad 0 to Habana pad 1; with `restartAt_s`, the module is saved at that time,
// restarted, and its block and page loaded again, the display reopened.
Touchdown flyToHabana(double restartAt_s) {
    SimulationConfig config;
    const Pad& start = config.bases[kCanaveral].pads[0];
    config.start.longitude = start.longitude;
    config.start.latitude = start.latitude;
    config.start.retroCoverPosition = 1.0;
    config.start.retroCoverLeverOpen = true;
    Simulation sim(config);
    sim.host().setPageListener(&gearPilot, &sim.vessel());
    sim.host().openDisplay(0, kKeyG);
    for (int i = 0; i < kHabana - kCanaveral; ++i) sim.host().pressKey(0, kKeyB);
    sim.host().pressKey(0, kKeyP);
    sim.host().pressKey(0, kKeySpace);
    Touchdown result;
    bool airborne = false;
    while (sim.time() < 4000.0) {
        if (result.modeAtRestart < 0 && sim.time() >= restartAt_s) {
            result.modeAtRestart = sim.plugin()->state()->APpreset;
            const std::vector<std::string> block = sim.saveModuleBlock();
            const std::vector<std::string> page = sim.host().saveDisplayLines(0);
            sim.restartModule();
            sim.loadModuleBlock(withEnd(block, "END"));
            sim.host().openDisplay(0, kKeyG);
            sim.host().loadDisplayLines(0, withEnd(page, "END_MFD"));
        }
        const double radialSpeed_mps = sim.vessel().body().velocity_mps.dot(sim.vessel().body().position_m.normalized());
        sim.frame();
        airborne = airborne || !sim.vessel().groundContact();
        if (airborne && sim.vessel().landed()) {
            result.landed = true;
            result.time_s = sim.time();
            result.fixed_m = inertialToEarthFixed(sim.vessel().body().position_m, sim.time());
            result.sink_mps = -radialSpeed_mps;
            result.announcements = announcementsPlayed();
            break;
        }
    }
    EXPECT_TRUE(sim.host().logLines().empty());
    return result;
}

// Saved at a tenth, half and nine tenths of the trip and resumed in a fresh module, the trip
// lands as the uninterrupted one does: the block keeps every memory the modes fly by.
TEST(ScenarioCalls, ATripResumedInAFreshModuleLandsAsIfNeverStopped) {
    const Touchdown whole = flyToHabana(1e9);
    ASSERT_TRUE(whole.landed);
    for (double share : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(share);
        const Touchdown resumed = flyToHabana(share * whole.time_s);
        EXPECT_GT(resumed.modeAtRestart, 0);
        ASSERT_TRUE(resumed.landed);
        EXPECT_LT((resumed.fixed_m - whole.fixed_m).norm(), 1.0);
        EXPECT_NEAR(resumed.sink_mps, whole.sink_mps, 0.1);
        EXPECT_NEAR(resumed.time_s, whole.time_s, 1.0);
        // The cabin crew goes on where it was: the same announcements after the save.
        const double save_s = share * whole.time_s + 1.0;
        EXPECT_EQ(slotsFrom(resumed.announcements, save_s), slotsFrom(whole.announcements, save_s));
    }
    EXPECT_GE(whole.announcements.size(), 4u);
}

}  // namespace
}  // namespace kst::sim
