#include "sound/cues.h"

#include "host/host.h"
#include "sound/xrsound_engine.h"

namespace kst {
namespace {

using LoadWaveFn = int (*)(int slot, const char* path);
using PlayWaveFn = int (*)(int slot, int playMode, int volume, int frequency);
using StopWaveFn = int (*)(int slot);
using SoundOptionFn = int (*)(int option, int value);

constexpr const char* kAddonName = "OrbiterSound.dll";

// The connection, module-wide: filled anew by every connectSound.
struct SoundConnection {
    LoadWaveFn loadWave = nullptr;
    PlayWaveFn playWave = nullptr;
    void* playExclusive = nullptr;
    StopWaveFn stopWave = nullptr;
    void* isPlaying = nullptr;
    void* isPlayingRadio = nullptr;
    void* controlAircond = nullptr;
    SoundOptionFn soundOption = nullptr;
    void* setFrequency = nullptr;
};
SoundConnection connection;

// Without OrbiterSound, the slots are played through XRSound's engine for this module, asked
// for afresh at every connection and every simulation start and forgotten at simulation end
// (XRSound destroys it then). Null: not connected to XRSound.
xrsound::Engine* xrEngine = nullptr;
constexpr const char* kXRSoundModuleName = "KST";  // the DLL's own name without ".dll"
constexpr float kFullVolumeLevel = 255.0f;          // OrbiterSound's volume for XRSound's 1.0

struct SlotFile {
    int slot;
    const char* path;
};
constexpr SlotFile kSlotFiles[] = {
    {kSlotAlertChime, "Sound\\KESTOR\\ding.wav"},
    {kSlotChime, "Sound\\KESTOR\\dingdong.wav"},
    {kSlotAlarm, "Sound\\KESTOR\\horror.wav"},
    {kSlotBoarding, "Sound\\KESTOR\\Boarding.wav"},
    {kSlotWelcome, "Sound\\KESTOR\\Welcome.wav"},
    {kSlotCapDescent, "Sound\\KESTOR\\CapDescent.wav"},
    {kSlotBeforeLanding, "Sound\\KESTOR\\BeforeLanding.wav"},
    {kSlotAfterLanding, "Sound\\KESTOR\\AfterLanding.wav"},
    {kSlotSafetyMessage, "Sound\\KESTOR\\SafetyMessage.wav"},
    {kSlotCabinLoop, "Sound\\KESTOR\\CabinAtmosphere.wav"},
};

template <typename Fn>
Fn entry(const host::LoadedModules& modules, host::ModuleHandle addon, const char* name) {
    return reinterpret_cast<Fn>(modules.entryPoint(addon, name));
}

// Looked up, never loaded: XRSound's factory only works once the host has started it.
xrsound::Engine* findXRSoundEngine(const host::LoadedModules& modules) {
    host::ModuleHandle addon = modules.find(xrsound::kAddonFile);
    if (addon == nullptr) return nullptr;
    const auto engineFor = entry<xrsound::ModuleEngineFn>(modules, addon, xrsound::kModuleEngineExport);
    return engineFor != nullptr ? engineFor(kXRSoundModuleName) : nullptr;
}

}  // namespace

int connectSound() {
    const host::LoadedModules& modules = host::hostApi().loadedModules();
    host::ModuleHandle addon = modules.find(kAddonName);
    SoundConnection found;
    if (addon != nullptr) {
        found.loadWave = entry<LoadWaveFn>(modules, addon, "LoadVesselWaveOBSound");
        found.playWave = entry<PlayWaveFn>(modules, addon, "PlayVesselWaveOBSound");
        found.playExclusive = entry<void*>(modules, addon, "PlayVesselExclusiveWaveOBSound");
        found.stopWave = entry<StopWaveFn>(modules, addon, "StopVesselWave");
        found.isPlaying = entry<void*>(modules, addon, "IsPlayingVesselWave");
        found.isPlayingRadio = entry<void*>(modules, addon, "IsPlayingRadioVesselWave");
        found.controlAircond = entry<void*>(modules, addon, "ControlAircond");
        found.soundOption = entry<SoundOptionFn>(modules, addon, "SoundOption");
        found.setFrequency = entry<void*>(modules, addon, "SetFrequency");
    }
    connection = found;
    // OrbiterSound, when loaded, keeps precedence over XRSound.
    xrEngine = addon == nullptr ? findXRSoundEngine(modules) : nullptr;
    if (xrEngine != nullptr) return 1;
    const bool complete = found.loadWave && found.playWave && found.playExclusive && found.stopWave &&
                          found.isPlaying && found.isPlayingRadio && found.controlAircond &&
                          found.soundOption && found.setFrequency;
    return complete ? 1 : 0;
}

void loadWave(int slot, const char* path) {
    if (connection.loadWave) connection.loadWave(slot, path);
    if (xrEngine) xrEngine->LoadWav(slot, path, xrsound::Global);  // a module engine plays all as Global
}

// XRSound takes a volume from 0 to 1 and plays a file at its own rate: the frequency is
// OrbiterSound's alone.
void playWave(int slot, int playMode, int volume, int frequency) {
    if (connection.playWave) connection.playWave(slot, playMode, volume, frequency);
    if (xrEngine) xrEngine->PlayWav(slot, playMode == kPlayLoop, static_cast<float>(volume) / kFullVolumeLevel);
}

void stopWave(int slot) {
    if (connection.stopWave) connection.stopWave(slot);
    if (xrEngine) xrEngine->StopWav(slot);
}

// XRSound has no options of this kind.
int setSoundOption(int option, int value) {
    return connection.soundOption ? connection.soundOption(option, value) : 0;
}

void loadSoundCues() {
    connectSound();
    for (const SlotFile& file : kSlotFiles) loadWave(file.slot, file.path);
    setSoundOption(1, 0);
}

void soundSimulationStarted() { connectSound(); }

void soundSimulationEnded() { xrEngine = nullptr; }

}  // namespace kst
