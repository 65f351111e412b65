// The module as a real plug-in: its shared library loaded at run time, after the sound
// add-on stand-in, with its three entry points.
#pragma once

#include <string>

#include "state/autopilot_state.h"

namespace kst::sim {

// One event the sound add-on stand-in records (its C layout).
struct SoundEvent {
    double simTime;
    int kind;  // 0 load, 1 play, 2 stop, 3 option
    int slot;
    int mode;
    int volume;
    int frequency;
    char path[96];
};

// The stand-in, loaded once per process with its symbols global, before any module.
class SoundAddon {
public:
    static SoundAddon& instance();
    bool loaded() const { return handle_ != nullptr; }
    void setClock(double (*clock)());
    int eventCount() const;
    const SoundEvent* events() const;
    void clear();

private:
    SoundAddon();
    void* handle_ = nullptr;
    void (*setClock_)(double (*)()) = nullptr;
    int (*eventCount_)() = nullptr;
    const SoundEvent* (*events_)() = nullptr;
    void (*clear_)() = nullptr;
};

class Plugin {
public:
    // Loads the library; throws std::runtime_error when it or an entry point is missing.
    explicit Plugin(const std::string& path);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin();  // unloads the library, so the next load starts from a fresh module

    void init() { init_(nullptr); }
    void exit() { exit_(nullptr); }
    void timestep(double simTime_s, double step_s, double mjd) { timestep_(simTime_s, step_s, mjd); }
    // The scenario entries, with the host's handle of the file; a module without them is not called.
    void saveState(void* scenario) {
        if (saveState_ != nullptr) saveState_(scenario);
    }
    void loadState(void* scenario) {
        if (loadState_ != nullptr) loadState_(scenario);
    }
    // The host's time acceleration changed; a module without the entry does not hear it.
    void timeAccelerationChanged(double factor, double old) {
        if (timeAccChanged_ != nullptr) timeAccChanged_(factor, old);
    }

    // The module's autopilot record, found through the library's symbol table, for the
    // flight recorder only; null when the library carries no symbol table.
    const AutopilotState* state() const { return state_; }

private:
    void* handle_ = nullptr;
    void (*init_)(void*) = nullptr;
    void (*exit_)(void*) = nullptr;
    void (*timestep_)(double, double, double) = nullptr;
    void (*saveState_)(void*) = nullptr;
    void (*loadState_)(void*) = nullptr;
    void (*timeAccChanged_)(double, double) = nullptr;
    const AutopilotState* state_ = nullptr;
};

std::string defaultPluginPath();

}  // namespace kst::sim
