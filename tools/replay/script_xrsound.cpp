/*
 * Stands in for XRSound with engines that play no sound, answer with fixed values and record each
 * call in the ScriptHost. The module gets a function address from exportNamed; calling it leads to
 * engineFor, which creates or reuses the engine for the given name. Engines hold the host by
 * reference, so it must outlive their use. After endSimulation the same name gets a new engine,
 * while calls through an old pointer are still recorded, but as misuse.
 */
#include "replay/script_xrsound.h"

#include <cstring>
#include <utility>
#include <vector>

#include "replay/script_host.h"
#include "sound/xrsound_engine.h"

namespace kst::replay {

class ScriptXRSound::Engine final : public xrsound::Engine {
public:
    explicit Engine(ScriptHost& host) : host_(host) {}
    bool ended = false;

    // The comma operator runs log first and then yields the value on its right, here and in the
    // members below.
    float GetVersion() const override { return log("GetVersion", {}), 3.0f; }
    bool LoadWav(int id, const char* path, xrsound::PlaybackType type) override {
        return log("LoadWav", {id, text(path), static_cast<int>(type)}), true;
    }
    bool PlayWav(int id, bool loop, float volume) override {
        // CallArg has no float, so the volume is widened: 0.5f is recorded as exactly 0.5, 0.1f as
        // about 0.100000001. BoolArg keeps the flag distinct from an int.
        return log("PlayWav", {id, BoolArg{loop}, static_cast<double>(volume)}), true;
    }
    bool StopWav(int id) override { return log("StopWav", {id}), true; }
    // No playback state is kept, so this is false even right after a PlayWav that returned true.
    bool IsWavPlaying(int id) override { return log("IsWavPlaying", {id}), false; }
    bool SetPaused(int id, bool paused) override { return log("SetPaused", {id, BoolArg{paused}}), true; }
    bool IsPaused(int id) override { return log("IsPaused", {id}), false; }
    bool SetDefaultSoundEnabled(xrsound::DefaultSoundId sound, bool on) override {
        return log("SetDefaultSoundEnabled", {static_cast<int>(sound), BoolArg{on}}), true;
    }
    bool GetDefaultSoundEnabled(xrsound::DefaultSoundId sound) override {
        return log("GetDefaultSoundEnabled", {static_cast<int>(sound)}), false;
    }
    bool SetDefaultSoundGroupFolder(xrsound::DefaultSoundId sound, const char* folder) override {
        return log("SetDefaultSoundGroupFolder", {static_cast<int>(sound), text(folder)}), true;
    }
    const char* GetDefaultSoundGroupFolder(xrsound::DefaultSoundId sound) const override {
        return log("GetDefaultSoundGroupFolder", {static_cast<int>(sound)}), "";
    }
    bool IsDefaultSound(int id) const override { return log("IsDefaultSound", {id}), false; }
    bool IsDefaultSoundGroup(int id) const override { return log("IsDefaultSoundGroup", {id}), false; }
    bool IsDefaultSoundOrGroup(int id) const override { return log("IsDefaultSoundOrGroup", {id}), false; }
    xrsound::EngineType GetEngineType() override { return log("GetEngineType", {}), xrsound::ModuleEngine; }
    const char* GetLogID() override { return log("GetLogID", {}), "KST"; }
    bool SetPan(int id, float pan) override { return log("SetPan", {id, static_cast<double>(pan)}), true; }
    float GetPan(int id) override { return log("GetPan", {id}), 0.0f; }
    bool SetPlaybackSpeed(int id, float speed) override {
        return log("SetPlaybackSpeed", {id, static_cast<double>(speed)}), true;
    }
    float GetPlaybackSpeed(int id) override { return log("GetPlaybackSpeed", {id}), 1.0f; }
    bool SetPlayPosition(int id, unsigned ms) override {
        return log("SetPlayPosition", {id, static_cast<int>(ms)}), true;
    }
    int GetPlayPosition(int id) override { return log("GetPlayPosition", {id}), -1; }

private:
    // A null path or folder is recorded as an empty string, because constructing std::string from
    // null is undefined.
    static std::string text(const char* s) { return s ? s : ""; }
    void log(const char* member, std::vector<CallArg> args) const {
        Call call;
        call.at = host_.line;
        if (ended) {
            // The member's name replaces its arguments: PlayWav on an ended engine is recorded as
            // EndedEngineCalled with the single argument "PlayWav".
            call.call = "EndedEngineCalled";
            call.args = {std::string(member)};
        } else {
            call.call = member;
            call.args = std::move(args);
        }
        host_.record(std::move(call));
    }
    ScriptHost& host_;
};

ScriptXRSound::ScriptXRSound(ScriptHost& host) : host_(host) {}
// Defined here because destroying the owned engines needs the complete Engine type.
ScriptXRSound::~ScriptXRSound() = default;

namespace {
// The export is a plain function without an object parameter, so it finds its add-on through this
// pointer.
ScriptXRSound* lookedUp = nullptr;  // the add-on whose export the module looked up last
xrsound::Engine* moduleEngineExport(const char* name) { return lookedUp ? lookedUp->engineFor(name) : nullptr; }
}  // namespace

void* ScriptXRSound::exportNamed(const char* name) {
    if (name == nullptr || std::strcmp(name, xrsound::kModuleEngineExport) != 0) return nullptr;
    lookedUp = this;
    return reinterpret_cast<void*>(&moduleEngineExport);
}

xrsound::Engine* ScriptXRSound::engineFor(const char* moduleName) {
    const std::string name = moduleName ? moduleName : "";
    Call call;
    call.at = host_.line;
    call.call = xrsound::kModuleEngineExport;
    call.args = {name};
    host_.record(std::move(call));
    // A reference to the map slot: a new name starts as null, and the assignment below fills the
    // slot itself.
    Engine*& engine = current_[name];
    if (engine == nullptr) engine = engines_.emplace_back(std::make_unique<Engine>(host_)).get();
    return engine;
}

void ScriptXRSound::endSimulation() {
    // Ended engines stay allocated so that a late call reaches log instead of freed memory.
    for (auto& engine : engines_) engine->ended = true;
    current_.clear();
}

}  // namespace kst::replay
