/*
 * Follows the display from the plugin's loading to its unloading: the mode registration, the
 * message that makes an instance, and the sound slots loaded on every construction. The evidence
 * is the host's call log, where the registration made at load is the first entry, and the
 * autopilot record that all displays share. The last tests take away the sound add-on, or some of
 * its entry points, and expect the display to work on.
 */
#include "plugin/autopilot_mfd.h"
#include "plugin/keys.h"
#include "plugin_fixture.h"

namespace kst::test {
namespace {

using MfdTest = PluginTest;

// Listed in the order of the calls, not by slot number: slot 9 is loaded second. The comparison is
// order-sensitive.
const std::vector<std::pair<int, std::string>> kSlotLoads = {
    {1, "Sound\\KESTOR\\ding.wav"},          {9, "Sound\\KESTOR\\dingdong.wav"},
    {2, "Sound\\KESTOR\\horror.wav"},        {3, "Sound\\KESTOR\\Boarding.wav"},
    {4, "Sound\\KESTOR\\Welcome.wav"},       {5, "Sound\\KESTOR\\CapDescent.wav"},
    {6, "Sound\\KESTOR\\BeforeLanding.wav"}, {7, "Sound\\KESTOR\\AfterLanding.wav"},
    {8, "Sound\\KESTOR\\SafetyMessage.wav"}, {10, "Sound\\KESTOR\\CabinAtmosphere.wav"},
};

std::vector<std::pair<int, std::string>> slotLoads(const replay::ScriptHost& host) {
    std::vector<std::pair<int, std::string>> loads;
    for (const replay::Call& call : host.callsNamed("LoadVesselWaveOBSound")) {
        loads.emplace_back(std::get<int>(call.args[0]), std::get<std::string>(call.args[1]));
    }
    return loads;
}

TEST_F(MfdTest, LoadRegistersKstOnKeyGAndUnloadUnregistersThatId) {
    const auto registered = host.callsNamed("oapiRegisterMFDMode");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(std::get<std::string>(registered[0].args[0]), "KST");
    EXPECT_EQ(std::get<int>(registered[0].args[1]), 0x22);
    EXPECT_EQ(autopilot.mfdModeId, 1);
    EXPECT_EQ(host.calls().size(), 1u) << "nothing else happens at load";
    host.unload();
    const auto unregistered = host.callsNamed("oapiUnregisterMFDMode");
    ASSERT_EQ(unregistered.size(), 1u);
    EXPECT_EQ(std::get<int>(unregistered[0].args[0]), 1);
}

TEST_F(MfdTest, MessageProcedureMakesAnInstanceOnlyForMessageOne) {
    for (unsigned message : {0u, 2u, 3u, 4u, 0xFFFFFFFFu}) {
        // The size argument is a valid one, 512 by 256, so only the message number can be the
        // reason for the null result.
        EXPECT_EQ(autopilotMessageProc(message, 0, 0x01000200u, host.focusVessel()), nullptr) << message;
    }
    EXPECT_TRUE(host.calls().size() == 1u) << "no instance, no sound connection";
    // The low word carries the width and the high word the height. The caller owns the new
    // instance, and unique_ptr deletes it.
    std::unique_ptr<host::Mfd> mfd(autopilotMessageProc(1, 77, 300u | (200u << 16), host.focusVessel()));
    ASSERT_NE(mfd, nullptr);
    EXPECT_EQ(mfd->width, 300);
    EXPECT_EQ(mfd->height, 200);
    EXPECT_EQ(mfd->vessel, host.focusVessel());
}

TEST_F(MfdTest, EveryConstructionLoadsTheTenSlotsInOrderThenSetsOptionOne) {
    ASSERT_TRUE(host.open(1));
    // One registration at load, ten slot loads and one option make 12.
    ASSERT_EQ(host.calls().size(), 12u);
    EXPECT_EQ(slotLoads(host), kSlotLoads);
    const replay::Call& option = host.calls().back();
    EXPECT_EQ(option.call, "SoundOption");
    EXPECT_EQ(option.args, (std::vector<replay::CallArg>{1, 0}));

    // Clearing here leaves two constructions in the log, display 2 and the reopened display 1,
    // hence 20 loads below.
    host.clearCalls();
    ASSERT_TRUE(host.open(2));
    host.close(1);
    ASSERT_TRUE(host.open(1));
    EXPECT_EQ(slotLoads(host).size(), 20u) << "a second instance and a reopened one load again";
    EXPECT_TRUE(host.callsNamed("StopVesselWave").empty()) << "closing stops nothing";
}

TEST_F(MfdTest, DisplaysShareOneStateThatOutlivesThem) {
    ASSERT_TRUE(host.open(1));
    ASSERT_TRUE(host.open(2));
    EXPECT_TRUE(host.key(1, key::S));
    EXPECT_TRUE(host.key(2, key::S));
    EXPECT_EQ(autopilot.stewardessOn, 0) << "the second display toggled the same switch back";
    // Code 0x08 is the digit key that selects mode 7; it gives the record a preset that must
    // survive closing both displays.
    host.key(2, 0x08);
    host.key(1, key::C);
    const AutopilotState before = autopilot;
    host.close(1);
    host.close(2);
    ASSERT_TRUE(host.open(3));
    EXPECT_EQ(autopilot.APpreset, before.APpreset);
    EXPECT_EQ(autopilot.cabinOn, 1);
    EXPECT_EQ(autopilot.stewardessOn, 0);
}

TEST_F(MfdTest, WithoutTheAddOnConstructionCompletesSilently) {
    host.setSoundPresent(false);
    ASSERT_TRUE(host.open(1));
    autopilot.cabinOn = 1;
    host.redraw(1);
    for (const replay::Call& call : host.calls()) {
        // Lets through the registration and calls tied to a display or a vessel; anything else
        // would be a call to the missing add-on.
        EXPECT_TRUE(call.call == "oapiRegisterMFDMode" || call.mfd.has_value() || !call.vessel.empty())
            << call.call;
    }
    EXPECT_TRUE(host.key(1, key::B));
}

TEST_F(MfdTest, PartialAddOnServesOnlyTheEntryPointsItHas) {
    host.setSoundEntryPoints({"LoadVesselWaveOBSound", "StopVesselWave"});
    ASSERT_TRUE(host.open(1));
    EXPECT_EQ(slotLoads(host), kSlotLoads);
    EXPECT_TRUE(host.callsNamed("SoundOption").empty());
    host.setSoundEntryPoints({"SoundOption"});  // the next connection finds only this one
    host.clearCalls();
    ASSERT_TRUE(host.open(2));
    // An entry point remembered from display 1 would still load the slots. The empty list shows
    // that each construction looks them up anew.
    EXPECT_TRUE(slotLoads(host).empty());
    EXPECT_EQ(host.callsNamed("SoundOption").size(), 1u);
}

}  // namespace
}  // namespace kst::test
