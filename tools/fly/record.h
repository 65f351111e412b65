// The recorder of `kst fly --record` and `--effects`: it stands between the module and the
// simulated host, passes every call on, and writes
// - the record: a host script for `kst replay` that gives the module, action by action, the
//   answers the simulated host gave it (the bases once; then before each frame, key, redraw
//   and display change the time and the vessel fields that differ from what the script host
//   would answer, with the shortest text that reads back to the same double);
// - the effect log: what the module did, in `kst replay`'s own output format, each line
//   carrying the record's line number of the action that caused it.
// Replaying the record therefore prints the effect log line for line.
#pragma once

#include <memory>
#include <string>

#include "sim/sim_host.h"

namespace kst::tools {

struct RecordSetup {
    std::string recordPath;   // empty: no record file (the effect log still counts its lines)
    std::string effectsPath;  // empty: no effect log
    std::string title;        // the record's opening comment
};

class ScriptRecorder final : public sim::Interposer {
public:
    // Opens the outputs as .part files; throws std::runtime_error naming a path it cannot
    // write.
    explicit ScriptRecorder(const RecordSetup& setup);
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;
    ~ScriptRecorder() override;  // removes the .part files unless finish() gave them their names

    // Once the module is loaded: the load's calls, the title, the bases and the sound add-on.
    void moduleLoaded();
    // Once the simulation is gone (its displays closed, the module unloaded): the unload's
    // calls, then the files take their names. False, with `error`, when a write failed.
    bool finish(std::string& error);

    // Answers the record cannot carry: a reading, after a command in the same action, that
    // differs from what the script host would answer. Each is a difference between the hosts.
    long unrecordable() const;
    const std::string& firstUnrecordable() const;
    long actions() const;  // frames, keys, redraws and display changes recorded

    // sim::Interposer
    void attach(sim::SimHost& host, sim::SimVessel& vessel) override;
    host::Host& moduleHost() override;
    host::Vessel& moduleVessel() override;
    host::Surface& surface(int display, host::Surface& own) override;
    void displayOpened(int display, int width_px, int height_px, bool instance) override;
    void moduleBlockLoaded(const std::vector<std::string>& lines) override;
    void displayLinesLoaded(int display, const std::vector<std::string>& lines) override;
    void scenarioSaving(int display) override;
    void scenarioSaved(int display) override;
    void keyPressed(int display, unsigned key, bool consumed) override;
    void buttonPressed(int display, int button, bool consumed) override;
    void displayRedrawn(int display) override;
    void displayClosed(int display) override;
    void moduleStepped() override;
    void timeAccelerationChanged(double factor) override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace kst::tools
