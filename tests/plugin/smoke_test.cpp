/*
 * Loads the module into the scripted host, opens a display on a grounded vessel, presses one key,
 * checks the shared autopilot state, then unloads the module.
 */
#include "plugin_fixture.h"

namespace kst::test {
namespace {

TEST_F(PluginTest, LoadRegistersTheModeAndAnEngageOnTheGroundLiftsOff) {
    ASSERT_EQ(host.callsNamed("oapiRegisterMFDMode").size(), 1u);
    EXPECT_EQ(autopilot.mfdModeId, 1);
    host.vessel().groundContact = true;
    ASSERT_TRUE(host.open(1));
    EXPECT_TRUE(host.key(1, 0x39));
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    EXPECT_EQ(autopilot.APpreset, 1);
    host.unload();
    EXPECT_EQ(host.callsNamed("oapiUnregisterMFDMode").size(), 1u);
}

}  // namespace
}  // namespace kst::test
