/*
 * Holds the single instance of each module-wide variable that the other files share through extern
 * declarations.
 */
#include "state/autopilot_state.h"

namespace kst {

AutopilotState autopilot;
int speedHoldLatch = 0;
double hostTimeAcceleration = 1.0;
int timeAccelGuardMode = -1;
int timeAccelLimitedMode = -1;
double timeAccelLimit = 0.0;
int nearBaseLatch = 0;
double holdTargetAboveGround_m = 0.0;
// An entry left out would start as 0.0, a real level.
std::array<double, kSurfaceTypes> commandedSurfaceLevel = {kNotCommanded, kNotCommanded, kNotCommanded,
                                                           kNotCommanded, kNotCommanded, kNotCommanded};
ResumeAfterLoad resumeAfterLoad;

}  // namespace kst
