#include "sim/simulation.h"

#include <algorithm>
#include <cmath>

#include "sim/earth.h"

namespace kst::sim {
namespace {

const Simulation* clockSource = nullptr;
// Where a vessel coming to rest counts as on a pad, for the refuel. The host's own test uses
// the pad's extent from its base file, which the simulated host does not carry.
constexpr double kRefuelPadRadius_m = 25.0;

double soundClock() { return clockSource != nullptr ? clockSource->time() : 0.0; }

}  // namespace

Simulation::Simulation(const SimulationConfig& config)
    : host_(config.bases),
      terrain_(config.bases),
      step_s_(config.step_s),
      clock_(config.step_s, config.stepJitter_s, config.frameSeed),
      redrawInterval_s_(config.redrawInterval_s),
      mjdAtStart_(config.scenario.mjd),
      refuelOnPad_(config.scenario.refuelOnPad),
      interposer_(config.interposer),
      timeAcceleration_(config.timeAcceleration),
      xrsoundAutopilotsOffAbove_(config.xrsoundAutopilotsOffAbove) {
    host_.noteTimeAcceleration(timeAcceleration_);
    vessel_ = std::make_unique<SimVessel>(config.vessel, config.start, 0.0,
                                          VesselWorld{&terrain_, config.hostGeneration});
    // The host's load order: the tank levels (in the vessel's start), the placement, then
    // the pad touchdown a BASE placement reports.
    if (config.scenario.padTouchdown && config.scenario.refuelOnPad) vessel_->refuel();
    host_.setVessel(vessel_.get());
    host_.setTime(0.0);
    if (interposer_ != nullptr) {
        interposer_->attach(host_, *vessel_);
        host_.setInterposer(interposer_);
        host::installHost(&interposer_->moduleHost());
    } else {
        host::installHost(&host_);
    }
    clockSource = this;
    SoundAddon::instance().setClock(&soundClock);
    SoundAddon::instance().clear();
    pluginPath_ = config.pluginPath;
    if (config.loadModule) {
        plugin_ = std::make_unique<Plugin>(config.pluginPath);
        plugin_->init();
        if (!config.deferScenarioLoad) loadScenario(config.scenario);
    }
}

bool Simulation::onAPad() const {
    const FlightState& f = vessel_->flight();
    for (const Base& b : host_.bases()) {
        for (const Pad& p : b.pads) {
            const double s = std::sin((p.latitude - f.latitude) / 2), t = std::sin((p.longitude - f.longitude) / 2);
            const double h = s * s + std::cos(f.latitude) * std::cos(p.latitude) * t * t;
            if (2 * kEarthRadius_m * std::asin(std::sqrt(std::min(1.0, h))) <= kRefuelPadRadius_m) return true;
        }
    }
    return false;
}

// After the vessels exist the host hands the module its own block, then opens the
// scenario's displays, each of whose modes reads its own lines up to END_MFD.
void Simulation::loadScenario(const ScenarioStart& scenario) {
    if (scenario.hasModuleState) {
        std::vector<std::string> block = scenario.moduleState;
        block.push_back("END");
        loadModuleBlock(block);
        if (interposer_ != nullptr) interposer_->moduleBlockLoaded(block);
    }
    for (const DisplayStart& d : scenario.displays) {
        if (!host_.openDisplayNamed(d.display, d.mode)) continue;
        std::vector<std::string> lines = d.statusLines;
        lines.push_back("END_MFD");
        host_.loadDisplayLines(d.display, lines);
        if (interposer_ != nullptr) interposer_->displayLinesLoaded(d.display, lines);
    }
}

Simulation::~Simulation() {
    // The displays' code lives in the module: close them before it goes.
    host_.closeAllDisplays();
    if (plugin_) {
        plugin_->exit();
        plugin_.reset();
    }
    // Another session built since may have taken over the sound clock; only this session's own
    // pointer is cleared.
    if (clockSource == this) clockSource = nullptr;
}

void Simulation::setTimeAcceleration(double factor) {
    if (factor == timeAcceleration_) return;
    const double old = timeAcceleration_;
    segmentStart_s_ = time();
    segmentStartReal_s_ = clock_.time();
    timeAcceleration_ = factor;
    host_.noteTimeAcceleration(factor);
    if (plugin_) plugin_->timeAccelerationChanged(factor, old);
    if (interposer_ != nullptr) interposer_->timeAccelerationChanged(factor);
}

void Simulation::frame() {
    const double start_s = time(), step_s = clock_.step() * timeAcceleration_;
    host_.setTime(start_s);
    if (plugin_) plugin_->timestep(start_s, step_s, mjdAtStart_ + start_s / 86400.0);
    if (interposer_ != nullptr) interposer_->moduleStepped();
    // XRSound's own pre-step comes after the module's (plug-ins step in the order the host
    // loaded them, KST before XRSound): the modes it switches off do not fly this frame.
    if (xrsoundAutopilotsOffAbove_ > 0.0 && timeAcceleration_ > xrsoundAutopilotsOffAbove_) {
        for (int mode = 1; mode <= 7; ++mode) vessel_->deactivateNavmode(mode);
    }
    const bool wasLanded = vessel_->landed();
    vessel_->step(start_s, step_s);
    // The host reports a touchdown when a vessel comes to rest; on a pad it refuels.
    if (refuelOnPad_ && !wasLanded && vessel_->landed() && onAPad()) vessel_->refuel();
    clock_.advance();
    host_.setTime(time());
    // A module's set takes effect from the next frame; the one under way keeps its step.
    if (const double requested = host_.takeTimeAccelerationRequest(); requested > 0.0) setTimeAcceleration(requested);
    // The displays refresh by the pilot's clock, not the simulated one.
    const long due = static_cast<long>(std::floor(clock_.time() / redrawInterval_s_ + 1e-9));
    if (due > redraws_) {
        redraws_ = due;
        host_.redrawDisplays();
    }
}

}  // namespace kst::sim

namespace kst::sim {

std::vector<std::string> Simulation::saveModuleBlock() {
    ScenarioLines file;
    if (interposer_ != nullptr) interposer_->scenarioSaving(-1);
    if (plugin_) plugin_->saveState(&file);
    if (interposer_ != nullptr) interposer_->scenarioSaved(-1);
    return file.written;
}

void Simulation::restartModule() {
    if (!plugin_) return;
    host_.closeAllDisplays();
    plugin_->exit();
    plugin_.reset();
    for (int mode = 1; mode <= kNavHoldAltitude; ++mode) vessel_->deactivateNavmode(mode);
    plugin_ = std::make_unique<Plugin>(pluginPath_);
    plugin_->init();
}

std::vector<std::string> Simulation::saveDisplayLines(int display) {
    if (interposer_ != nullptr) interposer_->scenarioSaving(display);
    std::vector<std::string> lines = host_.saveDisplayLines(display);
    if (interposer_ != nullptr) interposer_->scenarioSaved(display);
    return lines;
}

void Simulation::loadModuleBlock(const std::vector<std::string>& lines) {
    ScenarioLines file{lines, 0, {}};
    if (!plugin_) return;
    plugin_->loadState(&file);
    // As the host reads on through the file: each further BEGIN_KST is another call.
    while (const char* line = host_.readScenarioLine(&file)) {
        if (std::string(line) == "BEGIN_KST") plugin_->loadState(&file);
    }
}

}  // namespace kst::sim
