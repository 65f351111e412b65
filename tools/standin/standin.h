// Orbiter.exe, the stand-in host: its shared pieces.
#pragma once

#include "host/win/orbiter_api.h"
#include "standin_bridge.h"

namespace standin {

// The scripted host's answers to the plug-in's calls.
const KstScriptedHost* answers();

// The mode the plug-in registered, kept as the host keeps it.
void rememberMode(const MFDMODESPECEX& spec);
void forgetMode();

// The calls the scripted host makes where `kst replay` calls the module.
KstStandinHost pluginSide();

// XRSound.dll, loaded from Modules/Plugin as the host loads an activated module, its calls
// reported to the scripted host; false when it is not there. Its end of a simulation.
bool loadXRSound();
void endXRSoundSimulation();

// What the launchpad's Modules tab and the host's log line show of the module at PATH, on
// standard output; 1 when it cannot be loaded.
int printModuleInfo(const char* path);

// Points the plug-in's imports of the drawing and module-lookup functions at the stand-in's
// recorders (which call the real functions too).
bool redirectImports(HMODULE plugin);

}  // namespace standin
