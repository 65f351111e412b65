// The module's entry points: load and unload register and unregister the MFD mode; the
// per-frame call runs the autopilot; a change of the time acceleration is noted; the start and
// end of a simulation reach the sound; the host's scenario files save and load the autopilot
// record.
#include "guidance/driver.h"
#include "host/host.h"
#include "plugin/autopilot_mfd.h"
#include "plugin/scenario_state.h"
#include "sound/cues.h"
#include "state/autopilot_state.h"

extern "C" {

void opcDLLInit(void* moduleHandle) {
    (void)moduleHandle;
    const kst::host::MfdModeSpec spec{kst::kModeName, kst::kModeSelectKey,
                                      kst::autopilotMessageProc};
    kst::autopilot.mfdModeId = kst::host::hostApi().registerMfdMode(spec);
}

void opcDLLExit(void* moduleHandle) {
    (void)moduleHandle;
    kst::host::hostApi().unregisterMfdMode(kst::autopilot.mfdModeId);
}

void opcTimestep(double simTime, double simStep, double mjd) {
    (void)simTime;
    (void)simStep;
    (void)mjd;
    kst::runTimestep();
}

// The module keeps the figure; no law of it changes with the time acceleration.
void opcTimeAccChanged(double newWarp, double oldWarp) {
    (void)oldWarp;
    kst::hostTimeAcceleration = newWarp;
}

void opcOpenRenderViewport(void* window, unsigned long width, unsigned long height, int fullscreen) {
    (void)window;
    (void)width;
    (void)height;
    (void)fullscreen;
    kst::soundSimulationStarted();
}

// The next scenario loaded is another file.
void opcCloseRenderViewport() {
    kst::soundSimulationEnded();
    kst::resumeAfterLoad.blockLoaded = false;
}

void opcSaveState(void* scenario) { kst::saveModuleState(scenario); }

void opcLoadState(void* scenario) { kst::loadModuleState(scenario); }

}  // extern "C"
