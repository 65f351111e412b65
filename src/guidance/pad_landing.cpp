#include "guidance/modes.h"

namespace kst {

void runPadLanding(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
