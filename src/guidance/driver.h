// The time step: once per frame, while the master switch is on, one flight-mode body chosen
// by `APpreset` runs on the focus vessel.
#pragma once

#include "host/host.h"

namespace kst {

void runTimestep();

// Activates horizon level unless the vessel reports it active.
void ensureHorizonLevel(host::Vessel& vessel);
// Activates hold altitude at the present height above the ground, which the vessel then keeps
// over rising and falling ground (activation alone would keep the mean-radius altitude).
void holdHeightAboveGround(host::Vessel& vessel);
// On ground contact: hold altitude off, hover off, horizon level off, APpreset = resultMode.
void touchdownCheck(host::Vessel& vessel, int resultMode);

void runDisengage(host::Vessel& vessel);
void runTouchdown(host::Vessel& vessel);

}  // namespace kst
