#include "sim/simulation.h"

#include <cmath>

namespace kst::sim {
namespace {

constexpr double kMjdAtStart = 51544.5;
const Simulation* clockSource = nullptr;

double soundClock() { return clockSource != nullptr ? clockSource->time() : 0.0; }

}  // namespace

Simulation::Simulation(const SimulationConfig& config)
    : host_(config.bases),
      step_s_(config.step_s),
      redrawInterval_s_(config.redrawInterval_s),
      interposer_(config.interposer) {
    vessel_ = std::make_unique<SimVessel>(config.vessel, config.start, 0.0);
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
    if (config.loadModule) {
        plugin_ = std::make_unique<Plugin>(config.pluginPath);
        plugin_->init();
    }
}

Simulation::~Simulation() {
    // The displays' code lives in the module: close them before it goes.
    host_.closeAllDisplays();
    if (plugin_) {
        plugin_->exit();
        plugin_.reset();
    }
    if (clockSource == this) clockSource = nullptr;
}

void Simulation::frame() {
    host_.setTime(time_s_);
    if (plugin_) plugin_->timestep(time_s_, step_s_, kMjdAtStart + time_s_ / 86400.0);
    if (interposer_ != nullptr) interposer_->moduleStepped();
    vessel_->step(time_s_, step_s_);
    ++frames_;
    // Time from the frame count, so that long flights gather no rounding drift.
    time_s_ = static_cast<double>(frames_) * step_s_;
    host_.setTime(time_s_);
    const long due = static_cast<long>(std::floor(time_s_ / redrawInterval_s_ + 1e-9));
    if (due > redraws_) {
        redraws_ = due;
        host_.redrawDisplays();
    }
}

}  // namespace kst::sim
