#include "fly/record_sound.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "fly/record_state.h"

namespace kst::tools::recorder {
namespace {

using replay::Call;
using replay::CallArg;

// The recorder whose effect log the sound entry points write into, and the add-on's own.
ScriptRecorder::State* soundRecorder = nullptr;
// Indexed by SoundEntry. Addresses stay here after the recorder is forgotten, so pointers the
// module still holds keep working.
std::array<void*, kSoundEntries> soundTargets{};

template <typename Fn>
Fn target(SoundEntry entry) {
    // The stored pointer has lost its type, so Fn must match the add-on's signature exactly; the
    // compiler cannot check it.
    return reinterpret_cast<Fn>(soundTargets[entry]);
}

template <typename... Args>
void noteSound(SoundEntry entry, Args... args) {
    if (soundRecorder == nullptr || !soundRecorder->logging) return;
    Call call;
    call.call = kSoundNames[entry];
    call.args = {CallArg(args)...};
    soundRecorder->log(std::move(call));
}

// A null path is logged as an empty string but forwarded as null.
int recordedLoadWave(int slot, const char* path) {
    noteSound(kLoadWave, slot, std::string(path ? path : ""));
    return target<int (*)(int, const char*)>(kLoadWave)(slot, path);
}
int recordedPlayWave(int slot, int mode, int volume, int frequency) {
    noteSound(kPlayWave, slot, mode, volume, frequency);
    return target<int (*)(int, int, int, int)>(kPlayWave)(slot, mode, volume, frequency);
}
int recordedPlayExclusive(int slot, int mode, int volume, int frequency) {
    noteSound(kPlayExclusive, slot, mode, volume, frequency);
    return target<int (*)(int, int, int, int)>(kPlayExclusive)(slot, mode, volume, frequency);
}
int recordedStopWave(int slot) {
    noteSound(kStopWave, slot);
    return target<int (*)(int)>(kStopWave)(slot);
}
int recordedIsPlaying(int slot) {
    noteSound(kIsPlaying, slot);
    return target<int (*)(int)>(kIsPlaying)(slot);
}
int recordedIsPlayingRadio(int slot) {
    noteSound(kIsPlayingRadio, slot);
    return target<int (*)(int)>(kIsPlayingRadio)(slot);
}
int recordedControlAircond(int on) {
    noteSound(kControlAircond, on);
    return target<int (*)(int)>(kControlAircond)(on);
}
int recordedSoundOption(int option, int value) {
    noteSound(kSoundOption, option, value);
    return target<int (*)(int, int)>(kSoundOption)(option, value);
}
int recordedSetFrequency(int slot, int frequency) {
    noteSound(kSetFrequency, slot, frequency);
    return target<int (*)(int, int)>(kSetFrequency)(slot, frequency);
}

const std::array<void*, kSoundEntries> kRecordedEntries = {
    reinterpret_cast<void*>(&recordedLoadWave),      reinterpret_cast<void*>(&recordedPlayWave),
    reinterpret_cast<void*>(&recordedPlayExclusive), reinterpret_cast<void*>(&recordedStopWave),
    reinterpret_cast<void*>(&recordedIsPlaying),     reinterpret_cast<void*>(&recordedIsPlayingRadio),
    reinterpret_cast<void*>(&recordedControlAircond), reinterpret_cast<void*>(&recordedSoundOption),
    reinterpret_cast<void*>(&recordedSetFrequency),
};

}  // namespace

void* soundStandIn(SoundEntry entry, void* own, ScriptRecorder::State& recording) {
    soundTargets[static_cast<std::size_t>(entry)] = own;
    soundRecorder = &recording;
    return kRecordedEntries[static_cast<std::size_t>(entry)];
}

void forgetSoundRecorder(const ScriptRecorder::State* recording) {
    // Compared first so that an older recorder going away does not silence a newer one that has
    // since taken over.
    if (soundRecorder == recording) soundRecorder = nullptr;
}

}  // namespace kst::tools::recorder
