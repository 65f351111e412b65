#include "guidance/time_accel_guard.h"

#include "host/host.h"
#include "state/autopilot_state.h"

namespace kst {

void limitTimeAcceleration(double maxFactor) {
    host::Host& host = host::hostApi();
    // On entering the mode the host's own figure, which a scenario may have started above 1;
    // while it runs, the changes the host announces.
    if (timeAccelGuardMode != autopilot.APpreset) {
        timeAccelGuardMode = autopilot.APpreset;
        hostTimeAcceleration = host.timeAcceleration();
    }
    if (!(hostTimeAcceleration > maxFactor)) return;
    host.setTimeAcceleration(maxFactor);
    hostTimeAcceleration = maxFactor;
    timeAccelLimitedMode = autopilot.APpreset;
    timeAccelLimit = maxFactor;
}

}  // namespace kst
