// The module on a host with XRSound: which add-on it plays through, and XRSound's engine asked
// for at each simulation start and forgotten at its end.
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "sound/cues.h"

namespace kst::test {
namespace {

std::vector<std::string> names(const std::vector<replay::Call>& calls) {
    std::vector<std::string> found;
    for (const replay::Call& c : calls) {
        if (!c.mfd) found.push_back(c.call);  // drawing calls left out
    }
    return found;
}

std::vector<std::string> repeated(const std::string& name, int times) {
    return std::vector<std::string>(times, name);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PluginTest, OrbiterSoundKeepsPrecedenceAndXRSoundPlaysWithoutIt) {
    const struct {
        bool orbiterSound, xrsound;
        std::vector<std::string> atOpen;
    } cases[] = {
        {true, true, joined(repeated("LoadVesselWaveOBSound", 10), {"SoundOption"})},
        {true, false, joined(repeated("LoadVesselWaveOBSound", 10), {"SoundOption"})},
        {false, true, joined({"GetModuleXRSoundEngineInstance"}, repeated("LoadWav", 10))},
        {false, false, {}},
    };
    int display = 1;
    for (const auto& c : cases) {
        host.setSoundPresent(c.orbiterSound);
        host.setXRSoundPresent(c.xrsound);
        host.clearCalls();
        ASSERT_TRUE(host.open(display));
        EXPECT_EQ(names(host.calls()), c.atOpen) << c.orbiterSound << c.xrsound;
        host.close(display++);
    }
}

TEST_F(PluginTest, XRSoundGetsTheSlotsAsSoundIdsPlayedGlobally) {
    host.setSoundPresent(false);
    host.setXRSoundPresent(true);
    ASSERT_TRUE(host.open(1));
    const auto engine = host.callsNamed("GetModuleXRSoundEngineInstance");
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(std::get<std::string>(engine[0].args.at(0)), "KST");
    const auto loads = host.callsNamed("LoadWav");
    ASSERT_EQ(loads.size(), 10u);
    EXPECT_EQ(loads[0].args, (std::vector<replay::CallArg>{1, std::string("Sound\\KESTOR\\ding.wav"), 7}));
    EXPECT_EQ(loads[9].args,
              (std::vector<replay::CallArg>{10, std::string("Sound\\KESTOR\\CabinAtmosphere.wav"), 7}));

    host.clearCalls();
    playWave(kSlotCabinLoop, kPlayLoop, 160, 22050);
    playWave(kSlotBoarding, kPlayOnce, kFullVolume, 0);
    stopWave(kSlotCabinLoop);
    EXPECT_EQ(setSoundOption(1, 0), 0) << "no such option through XRSound";
    const std::vector<replay::CallArg> expected[] = {
        {kSlotCabinLoop, replay::BoolArg{true}, static_cast<double>(160.0f / 255.0f)},
        {kSlotBoarding, replay::BoolArg{false}, 1.0},
        {kSlotCabinLoop},
    };
    ASSERT_EQ(names(host.calls()), (std::vector<std::string>{"PlayWav", "PlayWav", "StopWav"}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(host.calls()[i].args, expected[i]) << i;
}

// After the end, until the next start, there is no engine to call: a cue goes nowhere. The
// next start asks for the engine again, and the cues reach it.
TEST_F(PluginTest, XRSoundEngineLastsOneSimulation) {
    host.setSoundPresent(false);
    host.setXRSoundPresent(true);
    host.startSimulation();
    ASSERT_TRUE(host.open(1));
    host.endSimulation();
    host.clearCalls();
    playWave(kSlotChime, kPlayOnce, kFullVolume, 0);
    stopWave(kSlotAlarm);
    loadSoundCues();  // a new display connects afresh, whenever it opens
    EXPECT_TRUE(host.callsNamed("EndedEngineCalled").empty());
    EXPECT_EQ(host.callsNamed("LoadWav").size(), 10u);

    host.endSimulation();
    host.clearCalls();
    host.startSimulation();
    EXPECT_EQ(names(host.calls()), (std::vector<std::string>{"GetModuleXRSoundEngineInstance"}));
    playWave(kSlotChime, kPlayOnce, kFullVolume, 0);
    EXPECT_EQ(host.callsNamed("PlayWav").size(), 1u);
    EXPECT_TRUE(host.callsNamed("EndedEngineCalled").empty());
}

}  // namespace
}  // namespace kst::test
