// Flight-mode bodies, one file each, run by the time step on the focus vessel.
#pragma once

#include "host/host.h"

namespace kst {

void runLiftoff(host::Vessel& vessel);            // 1   departure.cpp
void runTurnToBase(host::Vessel& vessel);         // 2   departure.cpp
void runCruise(host::Vessel& vessel);             // 3   cruise.cpp
void runDescent(host::Vessel& vessel);            // 4   descent.cpp
void runEmergencyLanding(host::Vessel& vessel);   // 5   emergency_landing.cpp
void runBaseHeadingCapture(host::Vessel& vessel); // 6   approach.cpp
void runPadApproach(host::Vessel& vessel);        // 7   approach.cpp
void runPadHeadingCapture(host::Vessel& vessel);  // 8   approach.cpp
void runPadLanding(host::Vessel& vessel);         // 9   pad_landing.cpp

}  // namespace kst
