// A flight mode whose per-frame laws cannot fly above some time acceleration holds it at
// most there: on entering the mode the module reads the host's figure and brings it down to
// the mode's limit, and while the mode runs a pilot who raises it above the limit is brought
// back to it. The module never raises the time acceleration.
#pragma once

namespace kst {

void limitTimeAcceleration(double maxFactor);

}  // namespace kst
