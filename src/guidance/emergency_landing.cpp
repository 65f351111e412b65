#include "guidance/modes.h"

namespace kst {

void runEmergencyLanding(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
