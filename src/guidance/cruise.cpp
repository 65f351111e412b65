#include "guidance/modes.h"

namespace kst {

void runCruise(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
