#include "guidance/modes.h"

namespace kst {

void runDescent(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
