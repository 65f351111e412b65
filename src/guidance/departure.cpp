#include "guidance/modes.h"

namespace kst {

void runLiftoff(host::Vessel& vessel) { (void)vessel; }  // placeholder
void runTurnToBase(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
