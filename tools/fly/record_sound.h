// The sound add-on's entry points as the recorder hands them to the module: stand-ins that
// note each call in the effect log and pass it on.
#pragma once

#include "fly/record.h"

namespace kst::tools::recorder {

// The sound add-on's nine entry points, in the order the script host lists them.
enum SoundEntry {
    kLoadWave, kPlayWave, kPlayExclusive, kStopWave, kIsPlaying, kIsPlayingRadio, kControlAircond,
    kSoundOption, kSetFrequency, kSoundEntries
};
inline constexpr const char* kSoundNames[kSoundEntries] = {
    "LoadVesselWaveOBSound",  "PlayVesselWaveOBSound",   "PlayVesselExclusiveWaveOBSound",
    "StopVesselWave",         "IsPlayingVesselWave",     "IsPlayingRadioVesselWave",
    "ControlAircond",         "SoundOption",             "SetFrequency",
};
inline constexpr const char* kSoundAddon = "OrbiterSound.dll";

// The stand-in for the add-on's entry point `entry`, whose own is `own`; from now on the
// stand-ins note their calls in `recording`'s effect log.
void* soundStandIn(SoundEntry entry, void* own, ScriptRecorder::State& recording);
// `recording` is gone: no stand-in notes a call in it any more.
void forgetSoundRecorder(const ScriptRecorder::State* recording);

}  // namespace kst::tools::recorder
