#include "guidance/modes.h"

namespace kst {

void runBaseHeadingCapture(host::Vessel& vessel) { (void)vessel; }  // placeholder
void runPadApproach(host::Vessel& vessel) { (void)vessel; }  // placeholder
void runPadHeadingCapture(host::Vessel& vessel) { (void)vessel; }  // placeholder

}  // namespace kst
