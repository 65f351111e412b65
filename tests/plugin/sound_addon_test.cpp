// The module against the sound add-on stand-in, found through the process's own loader.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "plugin/keys.h"
#include "plugin_fixture.h"
#include "sound/cues.h"
#include "sound_addon.h"

namespace kst::test {
namespace {

// A path compiled in wins; otherwise the library is looked for under KST_BUILD_DIR, or under the
// working directory when that variable is unset.
std::string addonPath() {
#ifdef KST_SOUND_ADDON_PATH
    return KST_SOUND_ADDON_PATH;
#else
    const char* dir = std::getenv("KST_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/sim/sound_addon/OrbiterSound.so";
#endif
}

bool addonInProcess() {
    // RTLD_NOLOAD yields a handle only for a library already in the process and loads nothing. The
    // handle still counts as a reference, so it is closed at once.
    void* handle = dlopen("OrbiterSound.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

template <typename Fn>
Fn addonEntry(void* library, const char* name) {
    // The cast is unchecked: Fn must match the exported signature. An unknown name gives null,
    // which the caller asserts against before any call.
    return reinterpret_cast<Fn>(dlsym(library, name));
}

double stubClock() { return 42.5; }

TEST_F(PluginTest, SoundAddOnIsFoundOnlyWhenLoadedAndReceivesThePlays) {
    host.usePlatformModules();
    // The not-found half runs only while the library is absent, since something earlier in the
    // process may have loaded it.
    if (!addonInProcess()) {
        EXPECT_EQ(connectSound(), 0) << "not in the process: not found";
        ASSERT_TRUE(host.open(1));
        // The one call is the mode registration made in SetUp, so opening the display added none.
        EXPECT_TRUE(host.calls().size() == 1u) << "construction completes silently";
    }

    void* library = dlopen(addonPath().c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto setClock = addonEntry<void (*)(double (*)())>(library, "kstSoundAddonSetClock");
    auto count = addonEntry<int (*)()>(library, "kstSoundAddonEventCount");
    auto events = addonEntry<const KstSoundEvent* (*)()>(library, "kstSoundAddonEvents");
    auto clear = addonEntry<void (*)()>(library, "kstSoundAddonClear");
    ASSERT_TRUE(setClock && count && events && clear);
    setClock(stubClock);
    clear();

    EXPECT_EQ(connectSound(), 1);
    ASSERT_TRUE(host.open(2));
    // Events 0 to 9 are the loads of slots 1 to 10, and event 10 is the option.
    ASSERT_EQ(count(), 11) << "ten loads and the option";
    const KstSoundEvent* heard = events();
    EXPECT_EQ(heard[0].kind, KST_SOUND_LOAD);
    EXPECT_EQ(heard[0].slot, 1);
    EXPECT_STREQ(heard[0].path, "Sound\\KESTOR\\ding.wav");
    EXPECT_EQ(heard[9].slot, 10);
    EXPECT_EQ(heard[10].kind, KST_SOUND_OPTION);
    EXPECT_EQ(heard[10].slot, 1);
    EXPECT_EQ(heard[10].mode, 0);
    EXPECT_EQ(heard[10].simTime, 42.5);

    clear();
    playWave(kSlotCabinLoop, kPlayLoop, 160, 22050);
    stopWave(kSlotCabinLoop);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(events()[0].kind, KST_SOUND_PLAY);
    EXPECT_EQ(events()[0].slot, 10);
    EXPECT_EQ(events()[0].mode, 1);
    EXPECT_EQ(events()[0].volume, 160);
    EXPECT_EQ(events()[0].frequency, 22050);
    EXPECT_EQ(events()[1].kind, KST_SOUND_STOP);
    EXPECT_EQ(setSoundOption(1, 0), 1);
    EXPECT_TRUE(host.callsNamed("PlayVesselWaveOBSound").empty()) << "the real library played it";
    // dlclose drops only this test's reference, so the clock is reset first in case the library
    // stays resident.
    setClock(nullptr);
    dlclose(library);
}

}  // namespace
}  // namespace kst::test
