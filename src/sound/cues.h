// Sound cues: the module's side of the sound add-on. The add-on owns ten numbered wave
// slots; the module loads them at every MFD construction and plays and stops them by number.
// Every operation does nothing when the add-on or the entry point it needs is missing. The
// add-on is OrbiterSound, or else XRSound, whose sound ids are the same slot numbers.
#pragma once

namespace kst {

// Slot numbers and what they hold.
constexpr int kSlotAlertChime = 1;     // ding.wav
constexpr int kSlotAlarm = 2;          // horror.wav, looped
constexpr int kSlotBoarding = 3;
constexpr int kSlotWelcome = 4;
constexpr int kSlotCapDescent = 5;
constexpr int kSlotBeforeLanding = 6;
constexpr int kSlotAfterLanding = 7;
constexpr int kSlotSafetyMessage = 8;  // loaded, never played
constexpr int kSlotChime = 9;          // dingdong.wav
constexpr int kSlotCabinLoop = 10;

constexpr int kPlayOnce = 0;
constexpr int kPlayLoop = 1;
constexpr int kFullVolume = 255;

// Finds the add-on among the modules already loaded and looks up its nine entry points.
// 1 when the add-on and all nine were found, else 0. Without OrbiterSound it asks XRSound,
// when loaded, for this module's engine instead: 1 when it got one.
int connectSound();
void loadWave(int slot, const char* path);
void playWave(int slot, int playMode, int volume, int frequency);
void stopWave(int slot);
int setSoundOption(int option, int value);

// Connects and loads the ten slots in their order, then sets add-on option 1 to 0.
void loadSoundCues();

// The host's simulation start connects again; at its end XRSound's engine is forgotten
// without a call into it (XRSound destroys it, before or after telling this module).
void soundSimulationStarted();
void soundSimulationEnded();

}  // namespace kst
