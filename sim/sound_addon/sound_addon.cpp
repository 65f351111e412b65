/*
 * Answers the add-on's calls from two flags per slot and logs loads, plays, stops and options,
 * without making any sound. A slot must be loaded before a play succeeds; a play sets or clears
 * its looping flag and a stop clears it. Log, flags and clock are globals of the library, shared
 * by whoever calls it.
 */
#include "sound_addon.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

std::vector<KstSoundEvent> events;
// Room for a long flight's log up front, so that noting a cue in flight allocates nothing.
constexpr std::size_t kReservedEvents = 1 << 16;
double (*clockFn)(void) = nullptr;

// Slots holding a wave, and slots looping until stopped. A single play is over at once.
std::array<bool, KST_SOUND_SLOTS + 1> loaded{};
// Both arrays have one element more than there are slots, so that slots 1 to 60 serve directly as
// indices; element 0 stays unused.
std::array<bool, KST_SOUND_SLOTS + 1> looping{};

bool validSlot(int slot) { return slot >= 1 && slot <= KST_SOUND_SLOTS; }

void note(int kind, int slot, int mode, int volume, int frequency, const char* path) {
    KstSoundEvent event{};
    event.simTime = clockFn ? clockFn() : 0.0;
    event.kind = kind;
    event.slot = slot;
    event.mode = mode;
    event.volume = volume;
    event.frequency = frequency;
    if (path != nullptr) {
        std::strncpy(event.path, path, sizeof event.path - 1);
        event.path[sizeof event.path - 1] = '\0';
    }
    // This happens once: clearing the log keeps its capacity. Past 65536 events the vector grows,
    // which moves the events and invalidates pointers handed out earlier.
    if (events.capacity() == 0) events.reserve(kReservedEvents);
    events.push_back(event);
}

int play(int slot, int mode, int volume, int frequency) {
    note(KST_SOUND_PLAY, slot, mode, volume, frequency, nullptr);
    if (!validSlot(slot) || !loaded[static_cast<std::size_t>(slot)]) return 0;
    // Mode 1 loops. Any other mode clears the flag, so a single play on a looping slot ends the
    // loop.
    looping[static_cast<std::size_t>(slot)] = mode == 1;
    return 1;
}

}  // namespace

extern "C" {

int LoadVesselWaveOBSound(int slot, const char* path) {
    note(KST_SOUND_LOAD, slot, 0, 0, 0, path);
    if (!validSlot(slot) || path == nullptr) return 0;
    // The file is not opened or checked: any non-null path marks the slot as loaded, and nothing
    // here unloads it again.
    loaded[static_cast<std::size_t>(slot)] = true;
    return 1;
}

int PlayVesselWaveOBSound(int slot, int mode, int volume, int frequency) {
    return play(slot, mode, volume, frequency);
}

int PlayVesselExclusiveWaveOBSound(int slot, int mode, int volume, int frequency) {
    return play(slot, mode, volume, frequency);
}

int StopVesselWave(int slot) {
    note(KST_SOUND_STOP, slot, 0, 0, 0, nullptr);
    if (!validSlot(slot)) return 0;
    looping[static_cast<std::size_t>(slot)] = false;
    return 1;
}

int IsPlayingVesselWave(int slot) {
    // The range test must come first, as it guards the index. A slot played once reports 0
    // straight away.
    return validSlot(slot) && looping[static_cast<std::size_t>(slot)] ? 1 : 0;
}

int IsPlayingRadioVesselWave(int slot) { return IsPlayingVesselWave(slot); }

int ControlAircond(int on) { return on != 0 ? 1 : 0; }

int SoundOption(int option, int value) {
    note(KST_SOUND_OPTION, option, value, 0, 0, nullptr);
    return 1;
}

int SetFrequency(int slot, int frequency) {
    (void)frequency;
    return validSlot(slot) ? 1 : 0;
}

void kstSoundAddonSetClock(double (*clock)(void)) { clockFn = clock; }

int kstSoundAddonEventCount(void) { return static_cast<int>(events.size()); }

const KstSoundEvent* kstSoundAddonEvents(void) { return events.empty() ? nullptr : events.data(); }

void kstSoundAddonClear(void) { events.clear(); }

}  // extern "C"
