// One simulation session: the host with its Earth, bases and vessel, the module loaded as a
// plug-in, and the frame loop that ties them together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/bases.h"
#include "sim/frame_clock.h"
#include "sim/plugin.h"
#include "sim/sim_host.h"
#include "sim/sim_vessel.h"
#include "sim/terrain.h"
#include "sim/vessel_config.h"

namespace kst::sim {

// A display a scenario opens on a mode (BEGIN_MFD ... END_MFD): the mode's name and the
// block's lines after it (without END_MFD), the mode's own, which its instance reads.
struct DisplayStart {
    int display = 0;  // 0 left, 1 right
    std::string mode;
    std::vector<std::string> statusLines;
};

// What a scenario file sets up beyond the vessel's start.
struct ScenarioStart {
    double mjd = 51544.5;            // the environment's date at simulation time 0
    // A BASE placement: loading reports a touchdown on the pad, which refuels every tank
    // while "Auto-refuel on pad" is on, as every later touchdown on a pad does. A POS
    // placement reports none and keeps the load. Off: nothing refuels (kst fly's own trips).
    bool padTouchdown = false;
    bool refuelOnPad = false;
    bool hasModuleState = false;     // the scenario has the module's block
    std::vector<std::string> moduleState;  // its lines between BEGIN_<module> and END
    std::vector<DisplayStart> displays;
};

struct SimulationConfig {
    VesselSpec vessel = defaultVessel();
    std::vector<Base> bases = builtInBases();
    StartState start;
    double step_s = 1.0 / 60.0;
    double stepJitter_s = 0.0;  // each frame's step drawn within ±this of step_s
    // The frame's simulated step is its real time times this (the host's SimDT).
    double timeAcceleration = 1.0;
    // XRSound loaded: above this time acceleration it switches navigation modes 1-7 off on
    // every frame (0: XRSound absent, or its threshold turned off).
    double xrsoundAutopilotsOffAbove = 0.0;
    std::uint64_t frameSeed = kDefaultFrameSeed;
    HostGeneration hostGeneration = HostGeneration::Host2016;
    double redrawInterval_s = 0.5;
    std::string pluginPath = defaultPluginPath();
    bool loadModule = true;
    Interposer* interposer = nullptr;  // stands between the module and the host; not owned
    ScenarioStart scenario;
    // The scenario's module block and display lines are handed over by loadScenario, called
    // by the caller, not by the constructor (a recorder first writes its record's header).
    bool deferScenarioLoad = false;
};

class Simulation {
public:
    explicit Simulation(const SimulationConfig& config);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
    ~Simulation();

    // One frame: the module's time step (levels it sets act in this frame's physics), the
    // vessel's physics, then the display redraws that fall due.
    void frame();

    // Simulated time; the frames' steps are real time, scaled by the time acceleration.
    double time() const { return segmentStart_s_ + (clock_.time() - segmentStartReal_s_) * timeAcceleration_; }
    double realTime() const { return clock_.time(); }
    double step() const { return step_s_; }  // the nominal real step
    double timeAcceleration() const { return timeAcceleration_; }
    // As the pilot's keys or dialog set it: the module hears the change before the next frame.
    void setTimeAcceleration(double factor);
    double mjd() const { return mjdAtStart_ + time() / 86400.0; }  // the environment's date now
    long frameCount() const { return clock_.frames(); }
    const Terrain& terrain() const { return terrain_; }
    SimHost& host() { return host_; }
    SimVessel& vessel() { return *vessel_; }
    const Plugin* plugin() const { return plugin_.get(); }

    // Scenario files: the module's block, as its save entry writes it (the lines between
    // BEGIN_KST and END), and a load of one: `lines` are those after BEGIN_KST, up to and with
    // END (a block the file cuts off ends without it), and again after each later BEGIN_KST
    // among them, as the host reads on through a file. Without the module, nothing.
    std::vector<std::string> saveModuleBlock();
    // A display's mode's own lines, as a save writes them after `MODE KST`.
    std::vector<std::string> saveDisplayLines(int display);
    void loadModuleBlock(const std::vector<std::string>& lines);
    // The module unloaded and loaded afresh with the vessel as it is, as when a pilot quits and
    // loads the scenario saved at this moment (with the vessel's state unrounded): the
    // displays close and the vessel keeps no navigation mode, since the host saves none. Not
    // with an interposer.
    void restartModule();

    // The scenario's load after the vessels exist: the module's block, then the displays.
    void loadScenario(const ScenarioStart& scenario);

private:
    bool onAPad() const;

    SimHost host_;
    Terrain terrain_;
    std::unique_ptr<SimVessel> vessel_;
    std::unique_ptr<Plugin> plugin_;
    std::string pluginPath_;
    double step_s_;
    FrameClock clock_;
    double redrawInterval_s_;
    long redraws_ = 0;
    double mjdAtStart_;
    bool refuelOnPad_;
    Interposer* interposer_ = nullptr;
    double timeAcceleration_ = 1.0;
    double segmentStart_s_ = 0.0;      // simulated time at the last change of the acceleration
    double segmentStartReal_s_ = 0.0;  // and real time
    double xrsoundAutopilotsOffAbove_ = 0.0;
};

}  // namespace kst::sim
