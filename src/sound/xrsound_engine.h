// The engine the sound add-on XRSound hands out to a module: one table of virtual functions
// at offset 0, in the order below, with no destructor among them (the engine belongs to
// XRSound, which destroys it at the end of each simulation). The add-on's own functions
// after these are never called, so they are not declared. Arguments have no defaults: every
// call passes them all. On x86 the members are __thiscall, as every member function of the
// host's compiler is by default.
#pragma once

namespace kst::xrsound {

// Int-sized in the add-on.
enum PlaybackType { InternalOnly = 1, BothViewFar, BothViewMedium, BothViewClose, Radio, Wind, Global };
enum DefaultSoundId { NoDefaultSound = 0 };
enum EngineType { UnknownEngine = -1, VesselEngine, ModuleEngine };

class Engine {
public:
    virtual float GetVersion() const = 0;
    virtual bool LoadWav(int soundId, const char* path, PlaybackType type) = 0;
    virtual bool PlayWav(int soundId, bool loop, float volume) = 0;  // volume 0 to 1
    virtual bool StopWav(int soundId) = 0;
    virtual bool IsWavPlaying(int soundId) = 0;
    virtual bool SetPaused(int soundId, bool paused) = 0;
    virtual bool IsPaused(int soundId) = 0;
    virtual bool SetDefaultSoundEnabled(DefaultSoundId sound, bool enabled) = 0;
    virtual bool GetDefaultSoundEnabled(DefaultSoundId sound) = 0;
    virtual bool SetDefaultSoundGroupFolder(DefaultSoundId sound, const char* folder) = 0;
    virtual const char* GetDefaultSoundGroupFolder(DefaultSoundId sound) const = 0;
    virtual bool IsDefaultSound(int soundId) const = 0;
    virtual bool IsDefaultSoundGroup(int soundId) const = 0;
    virtual bool IsDefaultSoundOrGroup(int soundId) const = 0;
    virtual EngineType GetEngineType() = 0;  // version 2.0 and later
    virtual const char* GetLogID() = 0;
    virtual bool SetPan(int soundId, float pan) = 0;  // version 3.0 and later, to GetPlayPosition
    virtual float GetPan(int soundId) = 0;
    virtual bool SetPlaybackSpeed(int soundId, float speed) = 0;
    virtual float GetPlaybackSpeed(int soundId) = 0;
    virtual bool SetPlayPosition(int soundId, unsigned positionMs) = 0;
    virtual int GetPlayPosition(int soundId) = 0;

protected:
    ~Engine() = default;
};

// The add-on's export "GetModuleXRSoundEngineInstance": the engine of the module with that
// name (the same name, the same engine, until the simulation ends).
using ModuleEngineFn = Engine* (*)(const char* uniqueModuleName);

constexpr const char* kAddonFile = "XRSound.dll";
constexpr const char* kModuleEngineExport = "GetModuleXRSoundEngineInstance";

}  // namespace kst::xrsound
