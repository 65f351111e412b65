// XRSound.dll, the stand-in host's own: the add-on's two exports and the engine's table of
// virtual functions as XRSound hands them out, each call reported to the host that loaded it
// (which logs it as the scripted host logs its own XRSound). An engine lasts until the host
// ends the simulation; a call into an ended engine is reported as "EndedEngineCalled".
#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "sound/xrsound_engine.h"
#include "standin_bridge.h"

namespace {

KstXRSoundRecorder recorder = nullptr;

KstArg integer(int n) { return {KST_ARG_INT, n, 0.0, nullptr}; }
KstArg flag(bool b) { return {KST_ARG_BOOL, b ? 1 : 0, 0.0, nullptr}; }
KstArg real(float f) { return {KST_ARG_FLOAT, 0, static_cast<double>(f), nullptr}; }
KstArg text(const char* s) { return {KST_ARG_TEXT, 0, 0.0, s ? s : ""}; }

void report(const char* call, std::initializer_list<KstArg> args) {
    if (recorder) recorder(call, static_cast<int>(args.size()), args.begin());
}

class Engine final : public kst::xrsound::Engine {
public:
    bool ended = false;
    char moduleName[64] = {};

    float GetVersion() const override { return log("GetVersion", {}), 3.0f; }
    bool LoadWav(int id, const char* path, kst::xrsound::PlaybackType type) override {
        return log("LoadWav", {integer(id), text(path), integer(type)}), true;
    }
    bool PlayWav(int id, bool loop, float volume) override {
        return log("PlayWav", {integer(id), flag(loop), real(volume)}), true;
    }
    bool StopWav(int id) override { return log("StopWav", {integer(id)}), true; }
    bool IsWavPlaying(int id) override { return log("IsWavPlaying", {integer(id)}), false; }
    bool SetPaused(int id, bool paused) override { return log("SetPaused", {integer(id), flag(paused)}), true; }
    bool IsPaused(int id) override { return log("IsPaused", {integer(id)}), false; }
    bool SetDefaultSoundEnabled(kst::xrsound::DefaultSoundId sound, bool on) override {
        return log("SetDefaultSoundEnabled", {integer(sound), flag(on)}), true;
    }
    bool GetDefaultSoundEnabled(kst::xrsound::DefaultSoundId sound) override {
        return log("GetDefaultSoundEnabled", {integer(sound)}), false;
    }
    bool SetDefaultSoundGroupFolder(kst::xrsound::DefaultSoundId sound, const char* folder) override {
        return log("SetDefaultSoundGroupFolder", {integer(sound), text(folder)}), true;
    }
    const char* GetDefaultSoundGroupFolder(kst::xrsound::DefaultSoundId sound) const override {
        return log("GetDefaultSoundGroupFolder", {integer(sound)}), "";
    }
    bool IsDefaultSound(int id) const override { return log("IsDefaultSound", {integer(id)}), false; }
    bool IsDefaultSoundGroup(int id) const override { return log("IsDefaultSoundGroup", {integer(id)}), false; }
    bool IsDefaultSoundOrGroup(int id) const override {
        return log("IsDefaultSoundOrGroup", {integer(id)}), false;
    }
    kst::xrsound::EngineType GetEngineType() override {
        return log("GetEngineType", {}), kst::xrsound::ModuleEngine;
    }
    const char* GetLogID() override { return log("GetLogID", {}), moduleName; }
    bool SetPan(int id, float pan) override { return log("SetPan", {integer(id), real(pan)}), true; }
    float GetPan(int id) override { return log("GetPan", {integer(id)}), 0.0f; }
    bool SetPlaybackSpeed(int id, float speed) override {
        return log("SetPlaybackSpeed", {integer(id), real(speed)}), true;
    }
    float GetPlaybackSpeed(int id) override { return log("GetPlaybackSpeed", {integer(id)}), 1.0f; }
    bool SetPlayPosition(int id, unsigned ms) override {
        return log("SetPlayPosition", {integer(id), integer(static_cast<int>(ms))}), true;
    }
    int GetPlayPosition(int id) override { return log("GetPlayPosition", {integer(id)}), -1; }

private:
    void log(const char* member, std::initializer_list<KstArg> args) const {
        if (ended) {
            report("EndedEngineCalled", {text(member)});
        } else {
            report(member, args);
        }
    }
};

// Engines of the running simulation, one per module name; ended ones are kept (never reused)
// so that a late call is caught rather than a crash.
constexpr int kMaxEngines = 64;
Engine engines[kMaxEngines];
int handedOut = 0;

Engine* engineNamed(const char* name) {
    for (int i = 0; i < handedOut; ++i) {
        if (!engines[i].ended && std::strcmp(engines[i].moduleName, name) == 0) return &engines[i];
    }
    if (handedOut == kMaxEngines) return nullptr;
    Engine& fresh = engines[handedOut++];
    std::strncpy(fresh.moduleName, name, sizeof fresh.moduleName - 1);
    return &fresh;
}

}  // namespace

extern "C" {

__declspec(dllexport) kst::xrsound::Engine* GetModuleXRSoundEngineInstance(const char* uniqueModuleName) {
    const char* name = uniqueModuleName ? uniqueModuleName : "";
    report(kst::xrsound::kModuleEngineExport, {text(name)});
    return engineNamed(name);
}

// A vessel's engine: not what a module asks for; reported, and none given.
__declspec(dllexport) kst::xrsound::Engine* GetXRSoundEngineInstance(void* vessel) {
    report("GetXRSoundEngineInstance", {integer(vessel != nullptr ? 1 : 0)});
    return nullptr;
}

// The stand-in host's own: where calls are reported, and the end of a simulation.
__declspec(dllexport) void kstXRSoundConnect(KstXRSoundRecorder record) { recorder = record; }
__declspec(dllexport) void kstXRSoundEndSimulation() {
    for (int i = 0; i < handedOut; ++i) engines[i].ended = true;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
