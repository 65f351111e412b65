// The entry points the real host looks for. DllMain runs the host's InitLib, which calls
// opcDLLInit back; the host never calls opcDLLExit itself, so DllMain does at detach. The host
// steps a plug-in through opcPreStep only (it never looks up opcTimestep); it calls
// opcTimeAccChanged, which the module defines, by that name.
#include "host/host.h"
#include "host/win/orbiter_api.h"
#include "state/autopilot_state.h"

extern "C" {

KST_EXPORT void opcPreStep(double simt, double simdt, double mjd) { opcTimestep(simt, simdt, mjd); }

// For test hosts: a copy of the module-wide record, which lives inside this DLL.
KST_EXPORT void kstReadAutopilotRecord(kst::AutopilotState* state, int* speedHoldLatch,
                                       int* nearBaseLatch) {
    if (state) *state = kst::autopilot;
    if (speedHoldLatch) *speedHoldLatch = kst::speedHoldLatch;
    if (nearBaseLatch) *nearBaseLatch = kst::nearBaseLatch;
}

#if !defined(KST_ORBITER_SDK)  // the SDK's static library brings its own DllMain
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) InitLib(instance);
    if (reason == DLL_PROCESS_DETACH) opcDLLExit(instance);
    return TRUE;
}
#endif

}  // extern "C"
