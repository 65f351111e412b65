/* Stand-in for the sound add-on: the nine entry points the module looks up by name, plus a
 * small API through which a host reads back what the cabin heard. A host loads this library
 * (dlopen with RTLD_NOW | RTLD_GLOBAL) before it loads the module; the module finds it among
 * the loaded modules by its soname. */
#ifndef KST_SOUND_ADDON_H
#define KST_SOUND_ADDON_H

#define KST_SOUND_ADDON_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The add-on's own entry points. Slots are numbered 1 to KST_SOUND_SLOTS. */
#define KST_SOUND_SLOTS 60
KST_SOUND_ADDON_API int LoadVesselWaveOBSound(int slot, const char* path);
KST_SOUND_ADDON_API int PlayVesselWaveOBSound(int slot, int mode, int volume, int frequency);
KST_SOUND_ADDON_API int PlayVesselExclusiveWaveOBSound(int slot, int mode, int volume, int frequency);
KST_SOUND_ADDON_API int StopVesselWave(int slot);
KST_SOUND_ADDON_API int IsPlayingVesselWave(int slot);
KST_SOUND_ADDON_API int IsPlayingRadioVesselWave(int slot);
KST_SOUND_ADDON_API int ControlAircond(int on);
KST_SOUND_ADDON_API int SoundOption(int option, int value);
KST_SOUND_ADDON_API int SetFrequency(int slot, int frequency);

/* Every call of the add-on made to load, play or stop a slot or to set an option, in order,
 * whether or not the slot held a wave. kind: 0 load, 1 play, 2 stop, 3 option. For an option,
 * `slot` holds the option number and `mode` its value. `path` is the loaded file's path, cut
 * to fit and always terminated; empty for the other kinds. */
enum { KST_SOUND_LOAD = 0, KST_SOUND_PLAY = 1, KST_SOUND_STOP = 2, KST_SOUND_OPTION = 3 };
struct KstSoundEvent {
    double simTime;
    int kind;
    int slot;
    int mode;
    int volume;
    int frequency;
    char path[96];
};

/* The clock that stamps each event (the host's simulation time); without one, 0. */
KST_SOUND_ADDON_API void kstSoundAddonSetClock(double (*clock)(void));
KST_SOUND_ADDON_API int kstSoundAddonEventCount(void);
/* Valid until the next event or kstSoundAddonClear. */
KST_SOUND_ADDON_API const struct KstSoundEvent* kstSoundAddonEvents(void);
/* Forgets the events; loaded and looping slots stay as they are. */
KST_SOUND_ADDON_API void kstSoundAddonClear(void);

#ifdef __cplusplus
}
#endif

#endif
